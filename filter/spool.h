// Spool files and the output wrappers through which the whole job stream is
// written, so that one decision sends it either into spool file A or to the
// output stream.
//
// Spool files are made in TMPDIR (else /tmp) with mkstemp: exclusive, names
// nobody can predict, mode 0600. Both are made at once by vCreateSpoolFile:
// A is kept open for the line loop; B is left empty and closed for the
// booklet's first pass, which opens it by path (OpenSpoolStream). Both are
// removed by vRemoveSpoolFiles, and by the SIGTERM handler that
// vCreateSpoolFile installs.
#ifndef TESSARO_FILTER_SPOOL_H
#define TESSARO_FILTER_SPOOL_H

#include <stddef.h>
#include <stdio.h>
#include <sys/stat.h>

// Paths of spool files A and B (NULL until made).
extern char *cpSpoolFileAwithPID;
extern char *cpSpoolFileBwithPID;
// Descriptor of spool file A while it is open; -1 otherwise.
extern int giSpoolHandle;

// Makes both spool files (see above) and opens A for writing; the SIGTERM
// handler is installed first. Returns false (and reports "ERROR: unable to
// open print file.") when they cannot be made.
bool vCreateSpoolFile(void);
// Flushes and closes spool file A; false when a write to it failed.
bool vCloseSpoolFile(void);
// Writes bytes to spool file A.
void vWriteSpoolFile(const void *bytes, size_t length);
// Writes whole lines to spool file A (the first pass's runs of untouched
// lines), noting the long stretches of them where no line begins with "%%"
// or ESC: the page store's scan of A steps over those unread.
void vWriteSpoolLines(const char *bytes, size_t length);
// Whether the file of `info` is spool file A, closed, as the first pass
// wrote it (the stretches noted then hold for it).
bool IsSpoolFileA(const struct stat &info);
// For spool file A: where the noted stretch holding line start pos ends (a
// line start that may begin with "%%" or ESC, or the end of the stretch's
// lines); pos itself when no noted stretch holds it.
long SpoolStretchEnd(long pos);
// Where the first noted stretch after pos begins (a line start; LONG_MAX
// when none does).
long NextSpoolStretch(long pos);
// Removes both spool files whose paths exist and forgets the paths.
void vRemoveSpoolFiles(void);

// Opens a spool file by path as a buffered stream: for reading ("rb"
// semantics) or for writing, truncating the (already existing) file; never
// follows a symbolic link and never creates a file. NULL on failure.
FILE *OpenSpoolStream(const char *path, bool forWriting);

// With spooling, writes itemSize * itemCount bytes to spool file A; else the
// items to stream. For document lines, which may hold 0 bytes.
void vWrappedFwrite(const void *bytes, size_t itemSize, size_t itemCount, FILE *stream,
                    bool spooling);
// Writes a finished text up to its 0 byte, to spool file A with spooling,
// else to stream. Does no formatting: format first, then pass the result.
void vWrappedFprintf(FILE *stream, const char *text, bool spooling);

// True once any write to spool file A or to an output stream failed.
bool bOutputWriteFailed(void);

#endif
