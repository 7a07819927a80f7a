// The paged array against std::vector: append, indexed read, growth on access, and copying.
#include "foundation/CXPagedArray.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Times the paged array and std::vector on the same work, so that each pair of results can be
// compared directly. Append, growth and assignment build their containers inside the timed loop,
// which puts construction, growth and destruction into the figure; the read benchmarks fill theirs
// once beforehand and time only the access. DoNotOptimize keeps each result alive, and the item
// count turns times into elements per second across sizes.
void PagedPush(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    for (auto _ : state) {
        CXPagedArray<int32_t> a;
        for (int32_t i = 0; i < n; ++i)
            a.Push(i);
        benchmark::DoNotOptimize(a.At(n - 1));
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(PagedPush)->Arg(32)->Arg(1 << 12)->Arg(1 << 20);

void VectorPushBack(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    for (auto _ : state) {
        // No reserve, so the vector's reallocations are part of the time, as growth is for the
        // paged array.
        std::vector<int32_t> v;
        for (int32_t i = 0; i < n; ++i)
            v.push_back(i);
        benchmark::DoNotOptimize(v.back());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(VectorPushBack)->Arg(32)->Arg(1 << 12)->Arg(1 << 20);

void PagedSequentialRead(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    CXPagedArray<int32_t> a;
    for (int32_t i = 0; i < n; ++i)
        a.Push(i);
    for (auto _ : state) {
        // 64 bits are needed: the values 0 to 2^20 - 1 add up to 549755289600.
        int64_t sum = 0;
        for (int32_t i = 0; i < a.GetCount(); ++i)
            sum += a.At(i);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(PagedSequentialRead)->Arg(1 << 12)->Arg(1 << 20);

void VectorSequentialRead(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    std::vector<int32_t> v;
    for (int32_t i = 0; i < n; ++i)
        v.push_back(i);
    for (auto _ : state) {
        int64_t sum = 0;
        for (size_t i = 0; i < v.size(); ++i)
            sum += v[i];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(VectorSequentialRead)->Arg(1 << 12)->Arg(1 << 20);

// Scattered reads defeat the caches of the index tables as lists of model elements are read.
void PagedRandomRead(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    CXPagedArray<int32_t> a;
    for (int32_t i = 0; i < n; ++i)
        a.Push(i);
    for (auto _ : state) {
        int64_t sum = 0;
        // Restarting from a fixed seed makes each iteration read the same sequence of indices.
        uint32_t x = 12345;
        for (int32_t k = 0; k < n; ++k) {
            // Unsigned arithmetic wraps modulo 2^32 by definition. With n = 2^20 the remainder is
            // the low 20 bits, which run through all values before repeating, so each element is
            // read exactly once, in scattered order.
            x = x * 1664525u + 1013904223u;
            sum += a.At(int32_t(x % uint32_t(n)));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(PagedRandomRead)->Arg(1 << 20);

void PagedGrowOnAccess(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    for (auto _ : state) {
        CXPagedArray<int32_t> a(0);
        // Switched on before the first Get, because the loop below writes to positions that have
        // not been pushed.
        a.SetAutoGrow(true);
        for (int32_t i = 0; i < n; ++i)
            a.Get(i) = i;
        benchmark::DoNotOptimize(a.At(n - 1));
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(PagedGrowOnAccess)->Arg(1 << 16);

void PagedAssign(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    CXPagedArray<double> source;
    for (int32_t i = 0; i < n; ++i)
        source.Push(double(i));
    for (auto _ : state) {
        // A new target in each iteration, so the assignment never finds storage left from the
        // previous copy.
        CXPagedArray<double> copy;
        copy = source;
        benchmark::DoNotOptimize(copy.At(0));
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(PagedAssign)->Arg(1 << 16);

} // namespace
