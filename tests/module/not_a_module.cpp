// A shared library without the COM entry points, for qxregsvr to refuse.
extern "C" __attribute__((visibility("default"))) int NotAComModule() {
    return 1;
}
