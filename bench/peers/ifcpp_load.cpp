// IFC++'s full load of a STEP file (ReaderSTEP::loadModelFromFile into a BuildingModel), timed, best of the rounds
// asked; the Debian package libifcplusplus-dev. Prints the wall and CPU seconds, the entities and the peak memory.
#include <ifcpp/model/BuildingModel.h>
#include <ifcpp/reader/ReaderSTEP.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

// Loads the file once per round into a new model with a new reader, and keeps the lowest time
// seen. Library messages other than progress go to stderr, which leaves stdout to the single
// result line. The clocks are read just around the load call, so setting up the model and reader
// is not counted.
static void OnMessage(void*, shared_ptr<StatusCallback::Message> m) {
    if (m && m->m_message_type != StatusCallback::MESSAGE_TYPE_PROGRESS_VALUE &&
        m->m_message_type != StatusCallback::MESSAGE_TYPE_PROGRESS_TEXT)
        std::fprintf(stderr, "IFC++: %ls\n", m->m_message_text.c_str());
}

// The process clock adds up the time of all threads, so a load that runs on several can show more
// CPU than wall seconds.
static double Cpu() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [ROUNDS]\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 1;
    double best = 1e30, bestCpu = 1e30;
    size_t entities = 0;
    for (int r = 0; r < rounds; ++r) {
        shared_ptr<BuildingModel> model(new BuildingModel());
        shared_ptr<ReaderSTEP> reader(new ReaderSTEP());
        // Only its address is used, as the callback's first argument, which OnMessage ignores.
        static int target;
        reader->setMessageCallBack(&target, &OnMessage);
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = Cpu();
        reader->loadModelFromFile(std::wstring(path.begin(), path.end()), model);
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double c = Cpu() - c0;
        // Wall and CPU minimums are kept apart and may come from different rounds.
        if (t < best) best = t;
        if (c < bestCpu) bestCpu = c;
        entities = model->getMapIfcEntities().size();
    }
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    // Linux gives ru_maxrss in kilobytes, hence the 1024; it is the peak of the whole process over
    // all rounds.
    std::printf("IFC++ full load: %.3f s wall, %.3f s cpu (best of %d), %zu entities, peak %.1f MB\n", best, bestCpu,
                rounds, entities, double(ru.ru_maxrss) / 1024);
    return 0;
}
