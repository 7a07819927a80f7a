// Names and messages of STEP file errors.
#include "step/StepError.h"

namespace edmkit::step {

// Turns an error into the text shown to people: a fixed phrase for each code, and around it
// whatever is known of the place and the cause. Message puts the place first, then the phrase,
// then the detail, leaving out each piece that is not set. The phrases are string literals, so the
// pointers stay valid for the whole run and are not to be freed.
const char* StepErrorName(StepErrorCode code) {
    switch (code) {
    case StepErrorCode::None: return "no error";
    case StepErrorCode::UnexpectedCharacter: return "unexpected character";
    // A string or comment is unterminated only when no quote or "*/" follows to the end: the file was cut.
    case StepErrorCode::UnterminatedString: return "truncated file (it ends inside a string)";
    case StepErrorCode::UnterminatedComment: return "truncated file (it ends inside a comment)";
    case StepErrorCode::UnterminatedEnum: return "bad enumeration value";
    case StepErrorCode::BadInstanceName: return "malformed instance name";
    case StepErrorCode::BadNumber: return "malformed number";
    case StepErrorCode::BadBinary: return "malformed binary";
    case StepErrorCode::ControlCharacter: return "control character in string";
    case StepErrorCode::TokenTooLong: return "token too long";
    case StepErrorCode::Expected: return "syntax error";
    case StepErrorCode::MissingHeader: return "not an ISO 10303-21 file";
    case StepErrorCode::BadHeader: return "malformed header section";
    case StepErrorCode::UnsupportedSection: return "unsupported section";
    case StepErrorCode::TrailingContent: return "content after END-ISO-10303-21";
    case StepErrorCode::UnexpectedEnd: return "truncated file";
    case StepErrorCode::NestingTooDeep: return "aggregates nested too deeply";
    case StepErrorCode::SchemaMismatch: return "schema mismatch";
    case StepErrorCode::UnknownEntity: return "unknown entity";
    case StepErrorCode::AbstractEntity: return "instance of an abstract entity";
    case StepErrorCode::ParameterCount: return "wrong parameter count";
    case StepErrorCode::ParameterKind: return "wrong parameter kind";
    case StepErrorCode::BadEnumLiteral: return "unknown enumeration literal";
    case StepErrorCode::BadTypedParameter: return "bad typed parameter";
    case StepErrorCode::DuplicateInstance: return "duplicate instance name";
    case StepErrorCode::DanglingReference: return "dangling reference";
    case StepErrorCode::BadReferenceTarget: return "reference to an instance of the wrong entity";
    case StepErrorCode::BadComplexInstance: return "bad complex instance";
    case StepErrorCode::BadStringEscape: return "bad string escape";
    case StepErrorCode::NumberOutOfRange: return "number out of range";
    case StepErrorCode::DerivedMisuse: return "misplaced derived value";
    case StepErrorCode::FileOpen: return "cannot open file";
    case StepErrorCode::FileWrite: return "cannot write file";
    case StepErrorCode::NotWritable: return "value not representable in STEP";
    case StepErrorCode::ModelError: return "model refused the data";
    case StepErrorCode::OutOfMemory: return "out of memory";
    case StepErrorCode::FileChanged: return "file changed while it was read";
    }
    // Reached only by a value that is no enumerator, such as 10, which the uint16_t behind the
    // enum can hold although the codes jump from 9 to 20. With no default label above, a compiler
    // can warn when a new code is given no phrase.
    return "unknown error";
}

std::string StepError::Message() const {
    std::string m;
    // Lines count from 1, so 0 means that no line is known, and the column is then left out too.
    if (line) {
        m += "line " + std::to_string(line) + ", column " + std::to_string(column);
        if (instanceId) m += " (#" + std::to_string(instanceId) + ")";
        m += ": ";
    } else if (instanceId) {
        // An instance without a line still gets its name in front: id 42 with DanglingReference
        // and no detail gives "#42: dangling reference".
        m += "#" + std::to_string(instanceId) + ": ";
    }
    m += StepErrorName(code);
    // With neither line nor id the phrase opens the text, so FileChanged with the detail "a.stp"
    // reads "file changed while it was read: a.stp".
    if (!detail.empty()) m += ": " + detail;
    return m;
}

} // namespace edmkit::step
