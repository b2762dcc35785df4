# Test files left out of the Windows build, each for a reason of its own. Paths are relative
# to tests/. Their portable cases are covered on Windows through the tests that use the same
# code (the HID link, host and engine tests on the simulated bus).
set(DZ_WIN32_EXCLUDED_TESTS
  # Signal-based crash hook: raise(), sigaction, SIGBUS and signal-style death tests.
  platform/crash_dump_test.cpp
  # dl_iterate_phdr (link.h) to prove no hidapi shared object is loaded, and errno values
  # of the hidraw driver mapped by the Linux HID layer.
  platform/hid_platform_test.cpp
  # termios settings of the Linux serial layer, sysfs port listing.
  platform/serial_linux_test.cpp
  # COM-port links driven through a Linux pseudo-terminal (openpty, termios) in the test process.
  libLinker/physical/uart_host_test.cpp
  libLinker/physical/uart_link_test.cpp
  libLinker/physical/uart_phy_test.cpp
)

# Simulator parts left out of the Windows build, relative to tests/.
set(DZ_WIN32_EXCLUDED_SIM
  # The pseudo-terminal device side of the COM-port tests above.
  sim/uart_pty_sim.cpp
)

# Single test cases left out of the Windows build (gtest names), with the reason of each.
set(DZ_WIN32_EXCLUDED_CASES
  # Builds U+1F600 and U+110000 as one wchar_t each: needs 32-bit wchar_t (Windows' is 16-bit).
  WstringToUtf8Test.ConvertsAndRejects
  # Expects glibc's C-locale "%c" text; the Windows C runtime's "%c" is "01/02/20 03:04:05".
  LocalTimeTest.TicksSince1970FormatAsPercentC
)
