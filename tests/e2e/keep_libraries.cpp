// Preloaded into every program of the sanitizer build's end-to-end run: libraries are never
// unloaded. What a library unloaded at exit still held would otherwise be reported as leaked from
// an unknown module, which no suppression can name (Mesa's software GL driver, which SDL unloads
// on its way out, is one); kept loaded, its memory stays reachable and its name stays known.
extern "C" int dlclose(void* /*handle*/) { return 0; }
