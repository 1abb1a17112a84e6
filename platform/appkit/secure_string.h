// A held secret (password, passphrase, key word): its bytes are wiped when it
// is changed or destroyed. It has no stream or format operator and no
// implicit conversion, so it cannot slip into a log line, a summary or a
// description by accident; whoever needs the clear text asks for it by name
// (Reveal, CopyCFString) and owns the result.
//
// Include as "secure_string.h" (include dir platform/appkit).
#pragma once

#include <cstddef>
#include <string>

#include "cf.h"

namespace appkit {

class SecureString {
 public:
  SecureString() = default;
  explicit SecureString(const std::string &utf8) { Assign(utf8); }
  SecureString(const SecureString &other) { Assign(other.text_); }
  SecureString(SecureString &&other) noexcept;
  SecureString &operator=(const SecureString &other);
  SecureString &operator=(SecureString &&other) noexcept;
  ~SecureString() { Wipe(); }

  void Assign(const std::string &utf8);
  // Takes the text of a CF string (NULL: empty).
  void AssignCFString(CFStringRef text);
  void Append(const std::string &utf8);
  // Removes the last character (a whole UTF-8 sequence).
  void Backspace();
  void Clear() { Wipe(); }

  bool empty() const { return text_.empty(); }
  // Characters (UTF-8 sequences), for masks of the same length.
  size_t Length() const;
  bool Equals(const SecureString &other) const { return text_ == other.text_; }

  // The clear text, for the one place that needs it (a cipher, a comparison).
  const std::string &Reveal() const { return text_; }
  // A new CF string with the clear text; the caller releases it.
  CFStringRef CopyCFString() const;
  // As many mask characters as the secret has characters.
  std::string Mask() const;

 private:
  void Wipe();
  std::string text_;
};

// Overwrites the bytes of a string the caller no longer needs, then empties it.
void WipeString(std::string *text);

}  // namespace appkit
