/* The floor of any STEP reader: the file's bytes passed once, counting the ';' in them, either read() into a
   buffer of 1 MB reused for the whole file, or mapped (mmap) and passed in place. Prints the wall and CPU seconds
   and the count, best of the rounds asked. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static double Now(clockid_t clock) {
    struct timespec t;
    clock_gettime(clock, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static size_t Count(const char* p, const char* end) {
    size_t n = 0;
    while (p < end && (p = memchr(p, ';', (size_t)(end - p)))) ++n, ++p;
    return n;
}

static size_t ByRead(const char* path) {
    static char buffer[1 << 20];
    int fd = open(path, O_RDONLY);
    if (fd < 0) { perror(path); exit(1); }
    size_t n = 0;
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) n += Count(buffer, buffer + got);
    close(fd);
    return n;
}

static size_t ByMap(const char* path) {
    int fd = open(path, O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) { perror(path); exit(1); }
    const char* p = mmap(NULL, (size_t)st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) { perror("mmap"); exit(1); }
    madvise((void*)p, (size_t)st.st_size, MADV_SEQUENTIAL);
    size_t n = Count(p, p + st.st_size);
    munmap((void*)p, (size_t)st.st_size);
    close(fd);
    return n;
}

int main(int argc, char** argv) {
    if (argc < 3 || (strcmp(argv[1], "read") && strcmp(argv[1], "mmap"))) {
        fprintf(stderr, "usage: %s read|mmap FILE [ROUNDS]\n", argv[0]);
        return 2;
    }
    const int rounds = argc > 3 ? atoi(argv[3]) : 5;
    double best = 1e30, bestCpu = 1e30;
    size_t n = 0;
    for (int r = 0; r < rounds; ++r) {
        const double t0 = Now(CLOCK_MONOTONIC), c0 = Now(CLOCK_PROCESS_CPUTIME_ID);
        n = argv[1][0] == 'r' ? ByRead(argv[2]) : ByMap(argv[2]);
        const double t = Now(CLOCK_MONOTONIC) - t0, c = Now(CLOCK_PROCESS_CPUTIME_ID) - c0;
        if (t < best) best = t;
        if (c < bestCpu) bestCpu = c;
    }
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    printf("%s + memchr: %.3f s wall, %.3f s cpu (best of %d), %zu statements, peak %.1f MB\n", argv[1], best, bestCpu,
           rounds, n, (double)ru.ru_maxrss / 1024);
    return 0;
}
