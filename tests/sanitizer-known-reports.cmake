# The one list of tests a sanitizer build leaves out because the sanitizer reports a fault that is
# not one. Each entry: "SANITIZER|TEST EXECUTABLE|GTEST PATTERN|REASON". scripts/test --preset
# shows every entry as a disabled case with its reason.
#
# The member-function-pointer entry: under the undefined-behaviour sanitizer, gcc's code for that
# unoptimised test body reports a "misaligned" access through an address inside the program's
# read-only data; the pointers it calls through name ordinary, aligned functions, and the test
# passes in the normal and tsan builds.
#
# The page-fault entry: the test counts the thread's page faults while a table is filled; the
# address sanitizer's shadow memory and its allocator's redzones fault pages of their own, which
# the count cannot tell from the table's.
set(TOVAK_SANITIZER_KNOWN_REPORTS
  "asan|PhysicsTests|PhysicsManagerTest.SettingsMapOntoTheKitParameters|gcc's alignment check on an unoptimised member-function-pointer call names an address that is no object"
  "asan|EngineCoreTests|InstanceIDTable.ABigTableTakesMemoryOnlyWhereEntriesLandAndStartsEmptyOverOldData|the sanitizer's shadow memory and redzones add page faults to the count the test bounds"
)
