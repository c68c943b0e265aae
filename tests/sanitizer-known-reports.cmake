# The one list of tests a sanitizer build leaves out because the sanitizer reports a fault that is
# not one. Each entry: "SANITIZER|TEST EXECUTABLE|GTEST PATTERN|REASON". scripts/test --preset
# shows every entry as a disabled case with its reason.
set(TOVAK_SANITIZER_KNOWN_REPORTS
)
