// The side file's text object and its line-and-token reader.
#include "psets/config/PsetXmlReader.h"

#include "foundation/CXNameList.h"
#include "shell/RecordUtilities.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace psetcfg;

// ---- text object ----------------------------------------------------------------------------------------------

void CXMDFileXML::Open(const char* name) {
    // Without a file object the call changes nothing, not even the name. With one, the name is
    // always set, but only a memory file is emptied, so writing then starts from an empty text.
    if (!file_)
        return;
    SetName(name);
    if (auto* memory = dynamic_cast<CXMDFile*>(file_))
        memory->Clear();
}

// Deliberately empty here: writing the text to disk is the job of the side-file object that owns
// this text, through its Flush.
void CXMDFileXML::Save(const char*) {}

// Empties the file object but leaves name_ as it was. Anything that must be kept has to be stored
// before this call.
void CXMDFileXML::Close() {
    if (file_)
        file_->Clear();
}

// The argument is ignored. A missing file object and one that is not a CXMDFile both count as not
// open, since the cast yields null for either.
bool CXMDFileXML::IsOpen(int32_t) const {
    auto* memory = dynamic_cast<CXMDFile*>(file_);
    return memory && memory->IsOpen();
}

void CXMDFileXML::Write(const char* text) {
    if (file_ && text)
        file_->Write(text);
}

void CXMDFileXML::SetName(const char* name) { name_.Assign(name); }

// ---- reader ---------------------------------------------------------------------------------------------------

bool PsetXmlReader::Seek(int32_t position) {
    // Refuses negative offsets before they reach the file object, so callers can treat a bad start
    // offset like a failed seek.
    return text_.file_ && position >= 0 && text_.file_->Seek(position);
}

bool PsetXmlReader::ReadLine() {
    // The buffer and its length are reset first, so after a failed read NextToken finds no tokens
    // instead of those of the previous line.
    text_.line_[0] = 0;
    text_.lineLength_ = 0;
    if (!text_.file_)
        return false;
    // The memory file copies at most maximum + 1 characters and a terminator.
    if (!text_.file_->ReadLine(text_.line_, kLineBufferChars - 2))
        return false;
    // The length scan is bounded by the buffer size. A line that comes back with length 0 is
    // reported like the end of the text, which ends every loop built on ReadLine.
    text_.lineLength_ = int32_t(strnlen(text_.line_, kLineBufferChars - 1));
    return text_.lineLength_ > 0;
}

// Splits the current line into quoted values, words of letters and underscores, and single
// characters. For example, <IfcGroup Name="A&amp;B"> gives <, IfcGroup, Name, =, A&B (quoted) and
// >. Digits outside quotes come one at a time, so a number has to be quoted to be read whole.
// Tokens do not continue onto the next line.
bool PsetXmlReader::NextToken(int32_t& position, CXString& token, bool* quoted) {
    token.Clear();
    if (quoted)
        *quoted = false;
    if (position < 0)
        return false;
    const char* line = text_.line_;
    const int32_t length = text_.lineLength_;
    int32_t p = position;
    while (p < length && (line[p] == '\t' || line[p] == '\n' || line[p] == '\r' || line[p] == ' '))
        ++p;
    if (p >= length) {
        position = p;
        return false;
    }
    int32_t start = p;
    int32_t count = 0;
    bool isQuoted = false;
    // The quotes are left out of the token, and an empty pair gives an empty token with a true
    // result. If the closing quote is missing, the value runs to the end of the line.
    if (line[p] == '"') {
        start = ++p;
        while (p < length && line[p] != '"')
            ++p;
        count = p - start;
        if (p < length)
            ++p; // the closing quote
        isQuoted = true;
    } else if ((line[p] >= 'A' && line[p] <= 'Z') || (line[p] >= 'a' && line[p] <= 'z')) {
        while (p < length && ((line[p] >= 'A' && line[p] <= 'Z') || (line[p] >= 'a' && line[p] <= 'z') ||
                              line[p] == '_'))
            ++p;
        count = p - start;
    } else {
        count = 1;
        ++p;
    }
    // The position moves on before the length check. When an attribute value is too long, the
    // attribute reader fails, but the caller's loop can continue behind that value instead of
    // meeting it again.
    position = p;
    if (count >= kMaxTokenChars)
        return false;
    // Unescaping comes after the closing quote was found, so an escaped quote inside a value
    // cannot end it early. The length limit above therefore applies to the escaped form.
    token.Append(line + start, count);
    if (isQuoted)
        token = UnescapeAttribute(token.GetText());
    if (quoted)
        *quoted = isQuoted;
    return true;
}

// Expects the position just behind the attribute name and reads = and the value. On failure value
// keeps its old content, but the tokens already read stay consumed.
bool PsetXmlReader::ReadIntAttr(int32_t& position, int32_t& value) {
    CXString token;
    bool quoted = false;
    if (!NextToken(position, token, &quoted) || quoted || !token.IsEqual("="))
        return false;
    if (!NextToken(position, token))
        return false;
    // Parsing stops at the first character that is not part of the number, so "12 mm" gives 12,
    // while a value without a leading number fails.
    long number = 0;
    if (std::sscanf(token.GetText(), "%ld", &number) != 1)
        return false;
    value = int32_t(number);
    return true;
}

bool PsetXmlReader::ReadTextAttr(int32_t& position, CXString& value) {
    CXString token;
    bool quoted = false;
    if (!NextToken(position, token, &quoted) || quoted || !token.IsEqual("="))
        return false;
    // An empty value counts as a missing attribute, and value is then left unchanged. Callers rely
    // on this to keep their state until a usable text comes.
    if (!NextToken(position, token) || token.IsEmpty())
        return false;
    value = token;
    return true;
}

// Finds the byte range of each set and group in one pass, then reads their headers in a second.
// Entries are appended, so the caller must pass empty arrays to get just this text's entries.
void PsetXmlReader::IndexFile(CXPagedArray<SideFileSetEntry>& sets, CXPagedArray<SideFileGroupEntry>& groups) {
    if (!Seek(0))
        return;
    int32_t lastStart = -1;
    int32_t lineStart = 0;
    while (ReadLine()) {
        // Tell now gives the offset behind the line just read, which is both the end of an element
        // closing on this line and the start of the next line.
        int32_t after = text_.file_->Tell();
        int32_t position = 0;
        CXString token;
        bool quoted = false;
        // Element names are never quoted: a value that reads like one is not taken for a tag.
        while (NextToken(position, token, &quoted)) {
            if (quoted)
                continue;
            if (token.IsEqualExact("/")) {
                if (!NextToken(position, token, &quoted) || quoted)
                    continue;
                // Ranges cover whole lines: an element opened on a line starting at 120 and closed
                // on a line ending at 410 gets start 120 and end 410. One lastStart serves sets
                // and groups alike, so the ranges are right only while these elements do not
                // contain one another.
                if (token.IsEqualExact("IfcPropertySet") && lastStart >= 0) {
                    SideFileSetEntry entry;
                    entry.start = lastStart;
                    entry.end = after;
                    sets.Push(entry);
                } else if (token.IsEqualExact("IfcGroup") && lastStart >= 0) {
                    SideFileGroupEntry entry;
                    entry.start = lastStart;
                    entry.end = after;
                    groups.Push(entry);
                }
            } else if (token.IsEqualExact("IfcPropertySet") || token.IsEqualExact("IfcGroup")) {
                lastStart = lineStart;
            }
        }
        lineStart = after;
    }
    // The headers wait until the scan is over because reading them seeks in the same file and
    // would move the scan's position. An entry whose header is incomplete still stays in the list.
    for (int32_t i = 0; i < sets.GetCount(); ++i) {
        SideFileSetEntry& entry = sets.At(i);
        ReadSetHeader(entry.start, entry.end, entry.elemType, entry.guid);
    }
    for (int32_t i = 0; i < groups.GetCount(); ++i) {
        SideFileGroupEntry& entry = groups.At(i);
        ReadGroupHeader(entry.start, entry.end, entry.instNum);
    }
}

// Searches the element's lines for its first usable type and GUID, in either order, and stops once
// both are found. The outputs are written as they are read, so elemType may have changed even when
// the result is false.
bool PsetXmlReader::ReadSetHeader(int32_t start, int32_t end, int32_t& elemType, hostkit::HostGuid& guid) {
    if (!Seek(start))
        return false;
    bool typeRead = false, guidRead = false;
    while (!(typeRead && guidRead) && ReadLine()) {
        int32_t position = 0;
        CXString token, text;
        bool quoted = false;
        while (!(typeRead && guidRead) && NextToken(position, token, &quoted)) {
            if (quoted)
                continue;
            if (token.IsEqualExact("QV_TYPE")) {
                // The second operand keeps a type already read valid if a later QV_TYPE cannot be
                // parsed.
                typeRead = ReadIntAttr(position, elemType) || typeRead;
            } else if (token.IsEqualExact("QV_GUID") && ReadTextAttr(position, text)) {
                hostkit::HostGuid parsed{};
                if (ParseGuidPlain(text.GetText(), &parsed)) {
                    guid = parsed;
                    guidRead = true;
                }
            }
        }
        // Checked after each line because end lies behind the closing line. Without this stop, a
        // set lacking one of the values would take it from the element that follows.
        if (text_.file_->Tell() >= end)
            break;
    }
    return typeRead && guidRead;
}

bool PsetXmlReader::ReadGroupHeader(int32_t start, int32_t end, int32_t& instNum) {
    if (!Seek(start))
        return false;
    while (ReadLine()) {
        int32_t position = 0;
        CXString token;
        bool quoted = false;
        // Stops at the first readable IfcInstNum. One without a usable number is passed over and
        // the search goes on up to the element's end.
        while (NextToken(position, token, &quoted))
            if (!quoted && token.IsEqualExact("IfcInstNum") && ReadIntAttr(position, instNum))
                return true;
        if (text_.file_->Tell() >= end)
            break;
    }
    return false;
}

bool PsetXmlReader::IsMeasureName(const CXString& token) const {
    if (!measures_)
        return false;
    // The index from Find is not taken as proof of a match; the entry's name is compared with the
    // token as well. Without a name list no token is a measure, so ReadPropertySet collects no
    // properties.
    int32_t i = measures_->Find(token.GetText());
    return i >= 0 && measures_->GetEntry(i).name.IsEqual(token);
}

bool PsetXmlReader::ReadPropertySet(SideFileSetRead& record) {
    if (!Seek(record.start))
        return false;
    // The state says what is awaited: 0 the set's name, 1 its id, 2 a property's name, 3 that
    // property's value. It lives outside the line loop, so a property may spread over several
    // lines. The same attribute Name thus means the set first and a property later.
    int32_t state = 0;
    CXString propertyName;
    while (ReadLine()) {
        int32_t position = 0;
        CXString token, text;
        bool quoted = false;
        while (NextToken(position, token, &quoted)) {
            if (quoted)
                continue;
            switch (state) {
            case 0:
                if (token.IsEqualExact("Name") && ReadTextAttr(position, text)) {
                    record.setName = text;
                    state = 1;
                }
                break;
            case 1:
                if (token.IsEqualExact("IfcGloballyUniqueId") && ReadTextAttr(position, text)) {
                    // The id is stored hex-encoded, so the text "4142" becomes "AB" here.
                    HexDecode(text);
                    record.globalId = text;
                    state = 2;
                }
                break;
            case 2:
                if (token.IsEqualExact("Name") && ReadTextAttr(position, text)) {
                    propertyName = text;
                    state = 3;
                }
                break;
            case 3:
                if (IsMeasureName(token) && ReadTextAttr(position, text)) {
                    // The three arrays grow together, so one index gives a property's name,
                    // measure word and value. Back in state 2, a further measure attribute is
                    // ignored until the next Name; Name="Load" IfcLabel="x" adds Load, IfcLabel
                    // and x.
                    record.names.Push(propertyName);
                    record.words.Push(token);
                    record.values.Push(text);
                    state = 2;
                } else if (token.IsEqualExact("Name") && ReadTextAttr(position, text)) {
                    // A property without a value attribute contributes nothing; the next one starts here.
                    propertyName = text;
                }
                break;
            }
        }
        if (text_.file_->Tell() >= record.end)
            break;
    }
    return false;
}

// Reads the header attributes from the first line, then collects type and GUID pairs as members up
// to the element's end. The result is true only if the group has members, even when the header was
// read in full.
bool PsetXmlReader::ReadGroup(const SideFileGroupEntry& entry, SideFileGroupRead& group) {
    if (!Seek(entry.start))
        return false;
    bool purposeRead = false, idRead = false, nameRead = false;
    bool typeRead = false, guidRead = false;
    SideFileGroupMember member;
    while (ReadLine()) {
        int32_t position = 0;
        CXString token, text;
        bool quoted = false;
        while (NextToken(position, token, &quoted)) {
            if (quoted)
                continue;
            // Until purpose and id are both known, tokens count as header and member attributes
            // are skipped. The name must come before the later of these two, since afterwards Name
            // is no longer looked at.
            if (!(purposeRead && idRead)) {
                if (!nameRead && token.IsEqualExact("Name") && ReadTextAttr(position, text)) {
                    group.name = text;
                    nameRead = true;
                } else if (token.IsEqualExact("Purpose") && ReadTextAttr(position, text)) {
                    group.purpose = text;
                    purposeRead = true;
                } else if (token.IsEqualExact("IfcGloballyUniqueId") && ReadTextAttr(position, text)) {
                    HexDecode(text);
                    group.globalId = text;
                    idRead = true;
                }
                continue;
            }
            if (token.IsEqualExact("QV_TYPE")) {
                typeRead = ReadIntAttr(position, member.elemType);
            } else if (token.IsEqualExact("QV_GUID") && ReadTextAttr(position, text)) {
                guidRead = ParseGuidPlain(text.GetText(), &member.guid);
            }
            // A member is complete once both parts are there, in either order. Resetting the
            // member and both flags keeps a half-read follower from being pushed with the previous
            // member's values.
            if (typeRead && guidRead) {
                group.members.Push(member);
                member = SideFileGroupMember();
                typeRead = guidRead = false;
            }
        }
        // The opening line holds the whole header; a group without purpose still has its members read.
        purposeRead = idRead = true;
        if (text_.file_->Tell() >= entry.end)
            break;
    }
    return group.members.GetCount() > 0;
}

// ---- measure names --------------------------------------------------------------------------------------------

const char* const kSideFileMeasureNames[] = {
    "IfcAbsorbedDoseMeasure", "IfcAccelerationMeasure", "IfcAmountOfSubstanceMeasure",
    "IfcAngularVelocityMeasure", "IfcAreaMeasure", "IfcBool", "IfcBoolean", "IfcCompoundPlaneAngleMeasure",
    "IfcContextDependentMeasure", "IfcCountMeasure", "IfcDayInMonthNumber", "IfcDaylightSavingHour",
    "IfcDescriptiveMeasure", "IfcDimensionCount", "IfcDoseEquivalentMeasure", "IfcDynamicViscosityMeasure",
    "IfcElectricCapacitanceMeasure", "IfcElectricChargeMeasure", "IfcElectricConductanceMeasure",
    "IfcElectricCurrentMeasure", "IfcElectricResistanceMeasure", "IfcElectricVoltageMeasure", "IfcEnergyMeasure",
    "IfcForceMeasure", "IfcFrequencyMeasure", "IfcGloballyUniqueId", "IfcHeatFluxDensityMeasure", "IfcHourInDay",
    "IfcIdentifier", "IfcIlluminanceMeasure", "IfcInductanceMeasure", "IfcInt", "IfcInteger",
    "IfcIntegerCountRateMeasure", "IfcIsothermalMoistureCapacityMeasure", "IfcKinematicViscosityMeasure",
    "IfcLengthMeasure", "IfcLabel", "IfcLinearForceMeasure", "IfcLinearMomentMeasure", "IfcLinearStiffnessMeasure",
    "IfcLinearVelocityMeasure", "IfcLuminousFluxMeasure", "IfcLuminousIntensityMeasure",
    "IfcMagneticFluxDensityMeasure", "IfcMagneticFluxMeasure", "IfcMassDensityMeasure", "IfcMassFlowRateMeasure",
    "IfcMassMeasure", "IfcMinuteInHour", "IfcModulusOfElasticityMeasure", "IfcModulusOfSubgradeReactionMeasure",
    "IfcMoistureDiffusivityMeasure", "IfcMolecularWeightMeasure", "IfcMomentOfInertiaMeasure",
    "IfcMonetaryMeasure", "IfcMonthInYearNumber", "IfcNormalisedRatioMeasure", "IfcNumber", "IfcNumericMeasure",
    "IfcParameterValue", "IfcPlanarForceMeasure", "IfcPlaneAngleMeasure", "IfcPositiveLengthMeasure",
    "IfcPositivePlaneAngleMeasure", "IfcPositiveRatioMeasure", "IfcPowerMeasure", "IfcPressureMeasure",
    "IfcRadioActivityMeasure", "IfcRatioMeasure", "IfcReal", "IfcIfcReal", "IfcRotationalFrequencyMeasure",
    "IfcRotationalStiffnessMeasure", "IfcSecondInMinute", "IfcShearModulusMeasure", "IfcSolidAngleMeasure",
    "IfcSpecificHeatCapacityMeasure", "IfcString", "IfcText", "IfcThermalAdmittanceMeasure",
    "IfcThermalConductivityMeasure", "IfcThermalResistanceMeasure", "IfcThermalTransmittanceMeasure",
    "IfcThermodynamicTemperatureMeasure", "IfcTimeMeasure", "IfcTimeStamp", "IfcTorqueMeasure",
    "IfcVaporPermeabilityMeasure", "IfcVolumeMeasure", "IfcVolumetricFlowRateMeasure", "IfcYearNumber", nullptr};

void FillMeasureNames(CXNameList& names) {
    // Only an empty list is filled, so repeated calls do not add the names twice.
    if (names.GetCount() == 0)
        names.AddNames(kSideFileMeasureNames);
}

// ---- codec and escapes ----------------------------------------------------------------------------------------

int32_t HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Other characters, lower-case a to f included, count as 0. HexEncode writes upper-case digits
    // only.
    return 0;
}

// Turns each byte into two hex digits, so "AB" becomes "4142". A text over the limit is left
// unchanged and the result is false.
bool HexEncode(CXString& text) {
    if (text.GetLength() > kMaxHexEncodeChars)
        return false;
    static const char kDigits[] = "0123456789ABCDEF";
    CXString out;
    for (int32_t i = 0; i < text.GetLength(); ++i) {
        // The unsigned cast matters for bytes above 127: a negative char would give a negative
        // index into kDigits. Byte 0xE9 gives E and 9.
        unsigned char c = static_cast<unsigned char>(text.CharAt(i));
        out.AppendChar(kDigits[c >> 4]).AppendChar(kDigits[c & 0x0F]);
    }
    text = out;
    return true;
}

bool HexDecode(CXString& text) {
    if (text.GetLength() > kMaxHexDecodeDigits)
        return false;
    CXString out;
    // Digits are taken in pairs: 4 and 1 give 4 * 16 + 1 = 65, the letter A. A single digit left
    // at the end is dropped.
    for (int32_t i = 0; i + 1 < text.GetLength(); i += 2)
        out.AppendChar(char(HexDigitValue(text.CharAt(i)) * 16 + HexDigitValue(text.CharAt(i + 1))));
    text = out;
    return true;
}

// Makes a text fit between double quotes on one line, with null treated as empty. Line breaks must
// be escaped because the reader works line by line and would cut the value there.
CXString EscapeAttribute(const char* text) {
    CXString out;
    for (const char* p = text ? text : ""; *p; ++p) {
        switch (*p) {
        case '&': out.Append("&amp;"); break;
        case '<': out.Append("&lt;"); break;
        case '>': out.Append("&gt;"); break;
        case '"': out.Append("&quot;"); break;
        case '\'': out.Append("&apos;"); break;
        case '\n': out.Append("&#10;"); break;
        case '\r': out.Append("&#13;"); break;
        default: out.AppendChar(*p);
        }
    }
    return out;
}

CXString UnescapeAttribute(const char* text) {
    static const struct {
        const char* reference;
        char c;
    } kNamed[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    CXString out;
    // One pass, and replaced text is not looked at again: "&amp;lt;" becomes "&lt;", not "<". This
    // undoes exactly one EscapeAttribute.
    for (const char* p = text ? text : ""; *p;) {
        if (*p != '&') {
            out.AppendChar(*p++);
            continue;
        }
        bool done = false;
        for (const auto& named : kNamed) {
            size_t n = std::strlen(named.reference);
            if (std::strncmp(p, named.reference, n) == 0) {
                out.AppendChar(named.c);
                p += n;
                done = true;
                break;
            }
        }
        if (!done && p[1] == '#') {
            const char* digits = p + 2;
            int base = 10;
            // Both notations are read: "&#10;" gives a line feed and "&#x41;" gives the letter A.
            if (*digits == 'x' || *digits == 'X') {
                base = 16;
                ++digits;
            }
            char* stop = nullptr;
            long code = std::strtol(digits, &stop, base);
            // Only single-byte characters come back; other references stay as they are.
            if (stop && stop != digits && *stop == ';' && code > 0 && code < 256) {
                out.AppendChar(char(code));
                p = stop + 1;
                done = true;
            }
        }
        // An ampersand that starts no known reference is copied as it stands and the scan moves on
        // by one character, so "&#300;" comes out unchanged.
        if (!done)
            out.AppendChar(*p++);
    }
    return out;
}
