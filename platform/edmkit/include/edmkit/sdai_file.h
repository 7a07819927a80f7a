/* The data manager's C API for STEP physical files (ISO 10303-21): reading a file into a model of a
   repository, with its header section into a header model, and writing a model out again.

   The header model: a model of schema "header_section_schema" holding one file_description, one file_name
   and one file_schema instance. A read fills it (replacing what it held) when a header model name is given;
   a write takes the header section from it, or writes a header of its own (empty texts, the model's schema)
   when no header model is named or the named one is missing or incomplete.

   Both calls open the models they need and leave them as they found them (a model that was closed is
   closed again; the read saves what it read), except that a read with EDMI_STEP_KEEP_OPEN leaves its target
   model open, to be saved when it is closed. Failures: 12 for a missing argument, 13 without an open
   database, 4 for a missing repository or (write) model, 20 when the file cannot be read or written, 25 for
   a malformed file or one whose instances do not fit the schema, 24 for a schema the database does not
   know. A failed read leaves the target model and the header model as they were; a failed write leaves the
   target file as it was. edmiGetStepErrorText gives the last failure's text with its line, column and #id.

   Reads are strict unless EDMI_STEP_LENIENT is given: then an instance or value that does not fit the
   schema (an unknown or abstract entity, a wrong parameter count, a value of the wrong kind, a reference to
   a missing instance or one of the wrong entity, a #id given twice) is skipped or repaired by the rules of
   docs/edmkit-lenient-reading.md, and everything else is read. Each such case is one report line
   ("line 48, column 4 (#48): IFCCOLOURRGB takes 3 parameters, found 4: the last 1 dropped"), read back with
   edmiGetStepReportCount and edmiGetStepReportLine after the call and also written to the diagnostic file.
   Malformed syntax, a truncated file and a bad header fail the read in both modes. */
#pragma once

#include "edmkit/Types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Option bits of the two calls. Bits not listed are accepted and have no effect. */
#define EDMI_STEP_IFC_FILE 0x2000000              /* the file is an IFC exchange file (no effect here)          */
#define EDMI_STEP_KEEP_INSTANCE_NUMBERS 0x200000  /* write: number instances with the STEP ids they were read
                                                     with; instances made since get numbers above the highest  */
#define EDMI_STEP_STORE_INSTANCE_NUMBERS 0x40000  /* read: instances keep the file's numbers as STEP ids
                                                     (always done; edmiGetStepIdOfInstance answers them)       */
#define EDMI_STEP_REPLACE_MODEL 0x40              /* read: the model's old instances give way to the file's
                                                     (always done, once the file has been read completely)     */
#define EDMI_STEP_LENIENT 0x1000                  /* read: skip or repair what does not fit the schema, with a
                                                     report line for each case (strict without it)             */
#define EDMI_STEP_KEEP_OPEN 0x80                  /* read: the model read stays open after a successful read
                                                     (not saved and closed); closing it or the database saves
                                                     it                                                       */

/* Reads `fileName` into the model `modelName` of repository `repositoryName`, creating the model with the
   schema that the file's FILE_SCHEMA names (or `schemaName` when not empty) when it does not exist.
   `diagnosticFile` (may be null or empty): a text file that receives the error text of a failed read.
   `reserved1`, `reserved2`, `reserved3`: pass null, null, 0. `headerModelName` may be null or empty (the
   header is then not kept). `*instancesRead` (may be null) receives the number of instances read (in lenient
   mode without the skipped ones). With EDMI_STEP_LENIENT in `options`, the diagnostic file receives the
   report lines (and the error text of a failed read after them). */
EdmiError edmiReadStepFile(const char* fileName, const char* diagnosticFile, const char* reserved1,
                           const char* repositoryName, const char* headerModelName, const char* modelName,
                           const char* schemaName, const char* reserved2, SdaiInteger reserved3,
                           SdaiInteger options, SdaiInteger* instancesRead);

/* The progress of STEP reads: edmiReadStepFile calls `fn` on the calling thread after each batch of
   statements it has read (a batch is at most some ten thousand statements) with the bytes of the file read
   so far, the file's size and `user`. `fn` must not call the data manager. Null switches it off; it stays
   set for later reads until changed. */
typedef void (*EdmiStepReadProgress)(int64_t bytesRead, int64_t fileSize, void* user);
void edmiSetStepReadProgress(EdmiStepReadProgress fn, void* user);

/* Writes the model `modelName` of repository `repositoryName` to `fileName`, with the header section of
   `headerModelName` (may be null). `diagnosticFile` as above; `reserved1` null; `stepVersion` the
   exchange structure edition (8 and 0 write the second edition, which is the only one written).
   `*instancesWritten` (may be null) receives the number of instances written; `*errorCount` (may be null)
   0 or 1; `reserved2` may be null. */
EdmiError edmiWriteStepFile(const char* repositoryName, const char* headerModelName, const char* modelName,
                            const char* fileName, const char* diagnosticFile, const char* reserved1,
                            SdaiInteger options, SdaiInteger stepVersion, SdaiInteger* instancesWritten,
                            SdaiInteger* errorCount, SdaiInteger* reserved2);

/* The text of the last failed STEP read or write ("line 12, column 5 (#42): unknown entity: IFCWALLX"),
   empty when the last one succeeded. Owned by the data manager, valid until the next STEP call. */
const char* edmiGetStepErrorText(void);

/* The report of the last edmiReadStepFile: the number of its lines, and line `index` (from 0) or null when
   there is no such line. Lines exist only after a lenient read; a read that repaired nothing has none. A
   report holds at most 10000 lines; a last line "... and N more cases not listed" counts the rest. The texts
   are owned by the data manager and valid until the next edmiReadStepFile. */
SdaiInteger edmiGetStepReportCount(void);
const char* edmiGetStepReportLine(SdaiInteger index);

#ifdef __cplusplus
}
#endif
