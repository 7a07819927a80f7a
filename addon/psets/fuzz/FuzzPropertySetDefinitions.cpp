// libFuzzer target: a property-set definitions document from arbitrary text, every defined set filled by name.
#include "FuzzSupport.h"

#include "psets/CXPropertySet.h"
#include "psets/CXPropertySetFactory.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzHost();
    if (size > (1u << 20))
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    CXPropertySetFactoryXML factory(CXString(text.c_str()));
    CXPagedArray<CXString> names;
    if (!factory.CollectSetNames(names))
        return 0;
    for (int32_t i = 0; i < names.GetCount() && i < 64; ++i) {
        CXPropertySet set;
        factory.CreatePropertySet(names.At(i), &set);
    }
    return 0;
}
