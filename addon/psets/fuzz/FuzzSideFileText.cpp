// libFuzzer target: a side-file text from arbitrary bytes, indexed, and every indexed set and group read.
#include "FuzzSupport.h"

#include "foundation/CXNameList.h"
#include "psets/config/PsetXmlReader.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Loads arbitrary text into a memory text file, lets the reader index it, and reads back each set
// and group the index found. The index ranges steer all later reads, so whatever IndexFile accepts
// decides which text the readers see.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzHost();
    if (size > (1u << 20))
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    CXMDFile file;
    file.SetOpen(true);
    file.Write(text.c_str());
    CXMDFileXML xml(&file);
    static CXNameList measures;
    FillMeasureNames(measures);
    PsetXmlReader reader(xml, &measures);
    CXPagedArray<SideFileSetEntry> sets;
    CXPagedArray<SideFileGroupEntry> groups;
    reader.IndexFile(sets, groups);
    for (int32_t i = 0; i < sets.GetCount(); ++i) {
        SideFileSetRead read;
        read.start = sets.At(i).start;
        read.end = sets.At(i).end;
        // The answer is dropped because it is always false; the result lies in the record.
        reader.ReadPropertySet(read);
    }
    for (int32_t i = 0; i < groups.GetCount(); ++i) {
        SideFileGroupRead group;
        reader.ReadGroup(groups.At(i), group);
    }
    return 0;
}
