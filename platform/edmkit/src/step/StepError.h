// Error codes of the STEP physical file reader and writer, with the place in the file where each arose.
#pragma once

#include <cstdint>
#include <string>

namespace edmkit::step {

// Every way a STEP file can be refused. The reader reports the first one it meets and stops; nothing it
// built is kept. The values are stable (they appear in logs and tests).
enum class StepErrorCode : uint16_t {
    None = 0,
    // Stage 1: the bytes do not form tokens.
    UnexpectedCharacter = 1,  // a byte that starts no token
    UnterminatedString = 2,   // a string runs to the end of the file
    UnterminatedComment = 3,  // a comment runs to the end of the file
    UnterminatedEnum = 4,     // '.' not closed by a second '.'
    BadInstanceName = 5,      // '#' not followed by digits, or a number beyond 64 bits
    BadNumber = 6,            // sign without digits, or an exponent without digits
    BadBinary = 7,            // a binary literal that is not "[0-3]hex*"
    ControlCharacter = 8,     // a control byte inside a string
    TokenTooLong = 9,         // one token longer than the reader's limit
    // Stage 2: the tokens do not form an exchange structure.
    Expected = 20,            // the grammar wanted something else here; the text names it
    MissingHeader = 21,       // no "ISO-10303-21;" / HEADER section at the start
    BadHeader = 22,           // a header entity missing, misplaced or malformed
    UnsupportedSection = 23,  // ANCHOR, REFERENCE or SIGNATURE sections
    TrailingContent = 24,     // bytes after END-ISO-10303-21;
    UnexpectedEnd = 25,       // the file ends inside the structure: it is truncated
    NestingTooDeep = 26,      // aggregates nested deeper than the reader allows
    // Stage 2: the instances do not fit the schema.
    SchemaMismatch = 40,      // FILE_SCHEMA names a schema other than the model's, or an unknown one
    UnknownEntity = 41,       // an entity name the schema does not have
    AbstractEntity = 42,      // an instance of an abstract entity
    ParameterCount = 43,      // more or fewer parameters than the entity has attributes
    ParameterKind = 44,       // a value of the wrong kind for its attribute
    BadEnumLiteral = 45,      // an enumeration literal that the type does not list
    BadTypedParameter = 46,   // TYPE(value) naming no type of the select, or a type of the wrong kind
    DuplicateInstance = 47,   // the same #id twice
    DanglingReference = 48,   // a #id that no instance of the file has
    BadReferenceTarget = 49,  // a reference to an instance of an entity the attribute does not accept
    BadComplexInstance = 50,  // (A()B()) that names no valid combination of entities
    BadStringEscape = 51,     // a backslash sequence other than \\, \S\, \P?\, \X\hh, \X2\ and \X4\ runs
    NumberOutOfRange = 52,    // an integer beyond 32 bits or a real beyond double
    DerivedMisuse = 53,       // '*' where the attribute is not derived, or a value where it is
    // The file itself, and the writer.
    FileOpen = 60,            // the file cannot be opened or mapped
    FileWrite = 61,           // the output cannot be written or renamed into place
    NotWritable = 62,         // a value that STEP cannot hold (infinite or NaN real)
    ModelError = 63,          // the model refused an instance or a value
    OutOfMemory = 64,         // the memory the read or write needed was refused
    FileChanged = 65,         // the file was cut short, grown or rewritten while it was read
};

// A short name for the code ("unterminated string"), for messages.
const char* StepErrorName(StepErrorCode code);

// The first error of a read or write. Offsets are bytes from the start of the file; line and column count
// from 1 (column in bytes). instanceId is the #id of the instance being read or written, 0 outside one.
struct StepError {
    StepErrorCode code = StepErrorCode::None;
    uint64_t offset = 0;
    uint32_t line = 0;
    uint32_t column = 0;
    uint64_t instanceId = 0;
    std::string detail; // what was found and what was expected

    explicit operator bool() const { return code != StepErrorCode::None; }
    // "line 12, column 5 (#42): unknown entity: IFCWALLX" - the text given to the error handler.
    std::string Message() const;
};

} // namespace edmkit::step
