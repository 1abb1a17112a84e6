// Page-device requests around inserted sheets (covers and transparency
// interleave sheets): paper source, media type and duplex mode, and their
// return to the body of the job.
#ifndef TESSARO_FILTER_INSERT_MEDIA_H
#define TESSARO_FILTER_INSERT_MEDIA_H

#include <cups/cups.h>
#include <stdio.h>

// Role of the sheet a request is made for.
typedef int MediaRole;
enum {
  kMediaRoleBody = 0,
  kMediaRoleFrontCover = 1,
  kMediaRoleBackCover = 2,
  kMediaRoleSeparator = 3,
  kMediaRoleInterleave = 4
};

// Paper source for the role.
void WritePS_MediaPosition_BottomHalf(FILE *out, int numOptions, cups_option_t *options,
                                      MediaRole role);
// Media type for the role: plain paper for inserted sheets, the job's
// "MediaType" code for the body.
void WritePS_MediaType_InsertPage_BottomHalf(FILE *out, int numOptions, cups_option_t *options,
                                             MediaRole role);
// The PPD's code for one "MediaType" choice of the tray group.
void WritePS_MediaType_BottomHalf(FILE *out, int numOptions, cups_option_t *options,
                                  const char *mediaType);
// Duplex request for a printed cover sheet of the given cover kind.
void WritePS_ModifyToCoverPageDuplex_BottomHalf(FILE *out, int numOptions,
                                                cups_option_t *options, int coverKind);
// The job's own duplex request, after a cover sheet.
void WritePS_RestoreDuplex_BottomHalf(FILE *out, int numOptions, cups_option_t *options);
void WritePS_NumCopies_BottomHalf(FILE *out, int numOptions, cups_option_t *options, int copies);
// The 180-degree turn of a separator page when "Rotate180" is on.
void WritePS_180RotateOperator_BottomHalf(FILE *out, int numOptions, cups_option_t *options);

// Both media requests for a role (paper source, then media type).
void WriteMediaForRole(FILE *out, int numOptions, cups_option_t *options, MediaRole role);

#endif
