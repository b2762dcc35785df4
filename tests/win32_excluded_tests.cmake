# Test files left out of the Windows build, each for a reason of its own. Paths are relative
# to tests/. Their portable cases are covered on Windows through the tests that use the same
# code (the HID link, host and engine tests on the simulated bus).
set(DZ_WIN32_EXCLUDED_TESTS
  # Signal-based crash hook: raise(), sigaction, SIGBUS and signal-style death tests.
  platform/crash_dump_test.cpp
  # dl_iterate_phdr (link.h) to prove no hidapi shared object is loaded, and errno values
  # of the hidraw driver mapped by the Linux HID layer.
  platform/hid_platform_test.cpp
)
