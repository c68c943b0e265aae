# The one list of tests a sanitizer build leaves out because the sanitizer reports a fault that is
# not one. Each entry: "SANITIZER|TEST EXECUTABLE|GTEST PATTERN|REASON". scripts/test --preset
# shows every entry as a disabled case with its reason. An entry belongs here only when the report
# comes from the script runtime or a system library, shown here with its reason and the top frames
# of its stack; a report from our own code is mended, not listed.
set(TOVAK_SANITIZER_KNOWN_REPORTS
)
