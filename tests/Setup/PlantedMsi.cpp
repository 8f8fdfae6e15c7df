// A library named like the system's msi.dll, planted where setup must never load it from.
extern "C" __attribute__((visibility("default"))) int PlantedMsi() { return 1; }
