// The most used lists, instantiated once here so that every operation of them is compiled with the library.
#include "foundation/CXPagedArray.h"

template class CXPagedArray<int32_t>;
template class CXPagedArray<double>;
template class CXPagedArray<void*>;
