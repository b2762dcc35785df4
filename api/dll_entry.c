/* The shared library is linked from the core archive; CMake wants one source of its own. */
static int dz_unused_unit;
int *dz_unused_unit_address(void);
__attribute__((visibility("hidden"))) int *dz_unused_unit_address(void) { return &dz_unused_unit; }
