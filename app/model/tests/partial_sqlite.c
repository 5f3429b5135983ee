/* A stand-in for SQLite that exports only its first function, so that loading it fails at the second. */
#ifdef _WIN32
#define EXPORTED __declspec(dllexport)
#else
#define EXPORTED __attribute__((visibility("default")))
#endif

EXPORTED int sqlite3_open_v2(const char* file, void** db, int flags, const char* vfs) {
    (void)file;
    (void)flags;
    (void)vfs;
    *db = 0;
    return 1;
}
