// The shareable-geometry description of an element and the comparison of two elements' parameters.
#include "geometry/CXMappableObj.h"

#include "hostkit/Elements.h"
#include "hostlayer/HostLayer.h"
#include "shell/ElemTable.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

using hostkit::HostLibPartParam;

constexpr int32_t kNameChars = 254;      // characters of the library-part name that are kept
constexpr int32_t kMaxCompareRows = 100; // array rows compared
constexpr int32_t kMaxCompareCells = 100; // cells of one array row compared
constexpr int32_t kTextParam = 12;       // host parameter type of a text
constexpr int32_t kMaxValueType = 13;    // types above have no value (titles)

bool IsRealType(int32_t t) { return t == 2 || t == 3 || t == 4 || t == 7; }
bool IsBoolType(int32_t t) { return t == 5 || t == 13; }

// The loaded parameter items of record i of a table; null without memo.
const HostLibPartParam* ParamItems(ElemTable& table, RecordIndex i, int32_t* count) {
    *count = 0;
    hostkit::HostHandle h = table.GetRecord(i)->memo[hostkit::kMemoParams];
    if (!h || !*h)
        return nullptr;
    *count = MemHandle::GetSize(h) / int32_t(sizeof(HostLibPartParam));
    return reinterpret_cast<const HostLibPartParam*>(*h);
}

// The value text of one parameter or array cell (cell < 0: the scalar), as the parameter accessor gives it:
// reals "%f", booleans and integers "%d", texts as they stand; false when it cannot be read.
bool ValueText(const HostLibPartParam& p, int32_t row, int32_t column, std::u16string& out) {
    if (p.type < 1 || p.type > kMaxValueType)
        return false;
    int32_t cell = -1;
    if (row >= 0 || column >= 0) {
        if (p.arrayFlag == 0 || row < 0 || column < 0 || row >= p.rows || column >= p.columns || !p.array ||
            !*p.array)
            return false;
        cell = column + row * p.columns;
    } else if (p.arrayFlag != 0) {
        return false;
    }
    if (p.type == kTextParam) {
        if (cell < 0) {
            size_t length = 0;
            while (length < 255 && p.text[length])
                ++length;
            out.assign(p.text, length);
            return true;
        }
        const char16_t* t = reinterpret_cast<const char16_t*>(*p.array);
        int32_t size = MemHandle::GetSize(p.array) / int32_t(sizeof(char16_t));
        int32_t at = 0;
        for (int32_t k = 0; k < cell && at < size; ++k) {
            while (at < size && t[at])
                ++at;
            ++at;
        }
        if (at >= size)
            return false;
        int32_t end = at;
        while (end < size && t[end])
            ++end;
        out.assign(t + at, size_t(end - at));
        return true;
    }
    if (cell >= 0 && (cell + 1) * int32_t(sizeof(double)) > MemHandle::GetSize(p.array))
        return false;
    double number = cell < 0 ? p.number : reinterpret_cast<const double*>(*p.array)[cell];
    char text[400];
    if (IsRealType(p.type))
        std::snprintf(text, sizeof text, "%f", number);
    else if (IsBoolType(p.type))
        std::snprintf(text, sizeof text, "%d", number != 0 ? 1 : 0);
    else
        std::snprintf(text, sizeof text, "%d", int32_t(std::trunc(number)));
    out.assign(text, text + std::strlen(text));
    return true;
}

// Parameter k of the first element against the same position of the second.
bool SameParameter(const HostLibPartParam& mine, const HostLibPartParam& theirs) {
    if (std::strncmp(mine.name, theirs.name, sizeof mine.name) != 0)
        return false; // the second element has no parameter of that name at this position
    std::u16string a, b;
    if (mine.arrayFlag == 0) {
        if (!ValueText(mine, -1, -1, a))
            return true; // nothing readable to compare (a title)
        return ValueText(theirs, -1, -1, b) && a == b;
    }
    for (int32_t row = 0; row < kMaxCompareRows; ++row) {
        if (!ValueText(mine, row, 0, a))
            break; // the array ends at the first row whose first cell cannot be read
        for (int32_t column = 0; column < kMaxCompareCells; ++column) {
            if (!ValueText(mine, row, column, a))
                break;
            if (!ValueText(theirs, row, column, b) || a != b)
                return false;
        }
    }
    return true;
}

// The parameters that carry an element's IFC entity and its attribute values ("Ifc2xRootType" and the rows after
// it, "IFC2X2AName", "IFC2X2ATag", ...): they name the element, never shape its body, so two elements of a part
// that differ only in them share one geometry.
constexpr const char* kRootTypeParam = "Ifc2xRootType";
constexpr const char* kAttributeParamPrefix = "IFC2X2A";

bool NamesTheElement(const HostLibPartParam& p) {
    const size_t prefix = std::strlen(kAttributeParamPrefix);
    return strncasecmp(p.name, kRootTypeParam, sizeof p.name) == 0 ||
           (sizeof p.name > prefix && std::strncmp(p.name, kAttributeParamPrefix, prefix) == 0);
}

// FNV-1a over bytes, continued from a running value; the keys only sort candidates, so collisions cost time only.
constexpr uint64_t kHashSeed = 14695981039346656037ull;
uint64_t HashBytes(uint64_t hash, const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t k = 0; k < size; ++k)
        hash = (hash ^ bytes[k]) * 1099511628211ull;
    return hash;
}

template <typename T>
uint64_t HashValue(uint64_t hash, const T& value) {
    return HashBytes(hash, &value, sizeof value);
}

// The name of a parameter as SameParameter compares it: up to its first NUL, at most the whole field.
uint64_t HashName(uint64_t hash, const HostLibPartParam& p) {
    size_t length = 0;
    while (length < sizeof p.name && p.name[length])
        ++length;
    return HashValue(HashBytes(hash, p.name, length), length);
}

} // namespace

bool CXMappableObj::FromElement(ElemTable& table, RecordIndex i) {
    sizeValid = false;
    if (!table.IsValidIndex(i))
        return false;
    typeId = table.GetTypeId(i);
    elemIndex = 0;
    if (const hostkit::HostGuid* g = table.GetGuid(i))
        guid = *g;
    char name[kNameChars + 1] = {};
    if (!table.GetLibPartName(i, name, int32_t(sizeof name)))
        return false;
    libPartName = CXString(name);
    doorFlag = table.GetDoorFlag(i);
    mirrored = table.IsObjectMirrored(i);
    double a = 0, b = 0, height = 0;
    if (!table.GetLibPartSizes(i, &a, &b, &height))
        return false;
    size = Vec3{a < 0 ? 0 : a, b < 0 ? 0 : b, height < 0 ? 0 : height};
    sizeValid = true;
    return true;
}

bool CXMappableObj::GetSize(Vec3* out) const {
    if (!out || !sizeValid)
        return false;
    *out = size;
    return true;
}

bool CXMappableObj::GetScaleVector(Vec3* out) const {
    if (!out)
        return false;
    *out = scale;
    return true;
}

bool CXMappableObj::IsSameObject(const CXMappableObj& other) const {
    if (typeId != other.typeId || doorFlag != other.doorFlag || mirrored != other.mirrored)
        return false;
    if (std::strcmp(libPartName.GetText(), other.libPartName.GetText()) != 0)
        return false;
    return SameLibPartParameters(typeId, guid, other.guid);
}

bool CXMappableObj::SameParameters(const CXMappableObj& a, const CXMappableObj& b) {
    return a.typeId == b.typeId && SameLibPartParameters(a.typeId, a.guid, b.guid);
}

bool CXMappableObj::ParameterKeys(const CXMappableObj& object, MappableParameterKeys* keys) {
    return LibPartParameterKeys(object.typeId, object.guid, keys);
}

bool LibPartParameterKeys(int32_t elemType, const hostkit::HostGuid& guid, MappableParameterKeys* keys) {
    const hostkit::HostGuid null{};
    if (!keys || std::memcmp(&guid, &null, sizeof null) == 0)
        return false;
    ElemTable table(1);
    table.SetTypeId(kFirstRecord, elemType);
    table.SetGuid(kFirstRecord, guid);
    const bool loaded = table.FetchElem(kFirstRecord) && table.LoadMemo(kFirstRecord);
    if (loaded) {
        int32_t count = 0;
        const HostLibPartParam* items = ParamItems(table, kFirstRecord, &count);
        uint64_t shape = HashValue(kHashSeed, uint8_t(table.IsObjectMirrored(kFirstRecord)));
        shape = HashValue(HashValue(shape, table.GetLibIndex(kFirstRecord)), count);
        uint64_t values = kHashSeed;
        bool single = true; // every parameter one readable value so far
        std::u16string text;
        for (int32_t k = 0; items && k < count; ++k) {
            shape = HashName(shape, items[k]);
            if (!single || NamesTheElement(items[k]))
                continue;
            if (items[k].arrayFlag != 0 || !ValueText(items[k], -1, -1, text)) {
                single = false;
                continue;
            }
            values = HashValue(HashBytes(values, text.data(), text.size() * sizeof(char16_t)), text.size());
        }
        keys->shape = shape;
        keys->values = single ? (values != 0 ? values : 1) : 0;
    }
    table.ReleaseRecord(kFirstRecord);
    return loaded;
}

bool SameLibPartParameters(int32_t elemType, const hostkit::HostGuid& first, const hostkit::HostGuid& second) {
    const hostkit::HostGuid null{};
    if (std::memcmp(&first, &null, sizeof null) == 0 || std::memcmp(&second, &null, sizeof null) == 0)
        return false;
    ElemTable table(2);
    const RecordIndex other = RecordAt(1);
    bool same = false;
    table.SetTypeId(kFirstRecord, elemType);
    table.SetGuid(kFirstRecord, first);
    table.SetTypeId(other, elemType);
    table.SetGuid(other, second);
    if (table.FetchElem(kFirstRecord) && table.FetchElem(other) && table.LoadMemo(kFirstRecord) && table.LoadMemo(other) &&
        table.IsObjectMirrored(kFirstRecord) == table.IsObjectMirrored(other) && table.GetLibIndex(kFirstRecord) == table.GetLibIndex(other)) {
        int32_t count = 0, otherCount = 0;
        const HostLibPartParam* mine = ParamItems(table, kFirstRecord, &count);
        const HostLibPartParam* theirs = ParamItems(table, other, &otherCount);
        same = count == otherCount && (count == 0 || (mine && theirs));
        for (int32_t k = 0; same && k < count; ++k)
            same = NamesTheElement(mine[k]) ? std::strncmp(mine[k].name, theirs[k].name, sizeof mine[k].name) == 0
                                            : SameParameter(mine[k], theirs[k]);
    }
    table.ReleaseRecord(kFirstRecord);
    table.ReleaseRecord(other);
    return same;
}
