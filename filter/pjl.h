// The PJL job wrapper and header written from the tables, and the entry
// choice and template writer that the PostScript feature replacement uses too.
#ifndef TESSARO_FILTER_PJL_H
#define TESSARO_FILTER_PJL_H

#include "filter_state.h"

#include <stddef.h>

// Universal Exit Language: ESC followed by "%-12345X".
#define kPjlUel "\x1b%-12345X"
// Wrapper lines, each ended by a line feed.
#define kPjlJobLine kPjlUel "@PJL JOB\n"
#define kPjlEnterPostScriptLine "@PJL ENTER LANGUAGE = POSTSCRIPT\n"
// The job end closes with the UEL too, so the printer leaves PJL cleanly.
#define kPjlJobEndLines kPjlUel "@PJL EOJ\n@PJL ECHO EOJ\n" kPjlUel

// Writes the PJL items of the tables in serial order (0 to 999) for the job's
// values, through the text wrapper with gbSpoolJob. argv is not used.
void WritePJLHeader_TypeGeneral(char **argv, int numOptions, cups_option_t *options, FILE *out,
                                const PsPjlTables *tables);
// Writes the PJL job end (after a wrapper the filter opened).
void WritePJLJobEnd(FILE *out);

// Writes the code of the entries that fit jobValue; 0 when the last writer
// wrote, -1 when nothing was written.
int iCreatePjlDetail(const PsPjlTables *tables, int32_t entryCount, const char *jobValue,
                     const SyntaxEntry *firstEntry, int numOptions, cups_option_t *options,
                     FILE *out);
// Fill and write one template; 0 written, -1 nothing written.
int iCreatePjlGeneral(const PsPjlTables *tables, const SyntaxEntry *entry, int numOptions,
                      cups_option_t *options, FILE *out, int32_t argumentCount);
int iCreateComplexPjlGeneral(const PsPjlTables *tables, const ComplexElement *element,
                             int numOptions, cups_option_t *options, FILE *out,
                             int32_t argumentCount);
// Converts a table template into a fill pattern ("%" and one or two digits
// become "%s", backslash-n a line feed); out holds outSize bytes.
void vSwapArgument(const char *templateText, char *out, size_t templateLength, size_t outSize);
// Fills a converted template with the arguments into out (outSize bytes);
// the number of bytes, or -1 when an argument finds no placeholder or the
// result does not fit. Exposed for tests.
int FillPjlTemplate(const char *converted, const OptionValue *arguments, int argumentCount,
                    char *out, size_t outSize);
// The entry's value fits the job value (the true/false comparison rule).
bool bEntryValueFits(const char *entryValue, const char *jobValue);

bool bEmbedPJLMember(const char *optionName, int32_t *index);
bool bEmbedAndGeneralPJLMember(const char *optionName, int32_t *index, int numOptions,
                               cups_option_t *options);
// The name-server variables; 0.
int iCreatePjlNameServer(int numOptions, cups_option_t *options, FILE *out, int32_t row);

#endif
