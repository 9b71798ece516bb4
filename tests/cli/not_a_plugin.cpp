// Loads like any shared library but is no FFGL plugin: no plugMain.
extern "C" __attribute__((visibility("default"))) int ztNotAPlugin() { return 1; }
