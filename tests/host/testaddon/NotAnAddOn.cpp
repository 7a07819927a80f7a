// A shared library that is no add-on: it exports neither protocol function.
extern "C" __attribute__((visibility("default"))) int NotAnAddOnAnswer() { return 42; }
