# The one list of tests a sanitizer build leaves out because the sanitizer reports a fault that is
# not one. Each entry: "SANITIZER|TEST EXECUTABLE|GTEST PATTERN|REASON". scripts/test --preset
# shows every entry as a disabled case with its reason.
#
# asan: these tests raise a managed exception from an internal call. The script runtime unwinds
# past instrumented native frames without running their epilogues, so their stack redzones stay
# poisoned; a later call that reuses that stack is then reported as a stack-buffer-overflow (or
# fails the sanitizer's frame-magic check). The same code passes the normal build and the
# reports name frames that are not in the test (the runtime's own, or the sanitizer's interceptors
# called from them).
#
# The member-function-pointer entry: under the undefined-behaviour sanitizer, gcc's code for that
# unoptimised test body reports a "misaligned" access through an address inside the program's
# read-only data; the pointers it calls through name ordinary, aligned functions, and the test
# passes in the normal and tsan builds.
set(TOVAK_SANITIZER_KNOWN_REPORTS
  "asan|PlayerShellTests|ManagedInput.KeyQueriesByNameMatchTheMouseButtons|managed exception unwinding leaves stale stack poisoning"
  "asan|ScriptingHostTests|AssetLoadingBindings.BuiltinResourcesAnswerOnlyForTheirOwnTypeAndName|managed exception unwinding leaves stale stack poisoning"
  "asan|ScriptingHostTests|AssetLoadingBindings.ResourcesLoadByPathTypeAndFolderWithDependencies|managed exception unwinding leaves stale stack poisoning"
  "asan|ScriptingHostTests|AssetLoadingBindings.BundlesFromFileAndMemory|managed exception unwinding leaves stale stack poisoning"
  "asan|ScriptingHostTests|ManagedObjectBindings.FindObjectsOfTypeInItsThreeModes|managed exception unwinding leaves stale stack poisoning"
  "asan|ScriptingHostTests|ManagedObjectBindings.ComponentWithoutGameObjectAndDeadComponents|managed exception unwinding leaves stale stack poisoning"
  "asan|ScriptingHostTests|ManagedObjectBindings.TagsAndTheirErrors|managed exception unwinding leaves stale stack poisoning"
  "asan|ScriptingHostTests|ManagedObjectBindings.ShortcutsAndComponentQueries|managed exception unwinding leaves stale stack poisoning"
  "asan|ScriptingHostTests|MonoBehaviourInvokes.RepeatRateRulesAndExactNameCancel|managed exception unwinding leaves stale stack poisoning"
  "asan|ScriptingHostTests|InputBindings.KeyNamesAreCaseSensitiveAndAnUnknownOneRaisesWithItsName|managed exception unwinding leaves stale stack poisoning"
  "asan|ScriptingHostTests|InputBindings.TouchesAndAccelerationEventsAreBoundsChecked|managed exception unwinding leaves stale stack poisoning"
  "asan|ScriptingHostTests|MonoBehaviourInvokeBindings.RepeatRatesNamesAndMissingMethods|managed exception unwinding leaves stale stack poisoning"
  "asan|ScriptingHostTests|MonoBehaviourCoroutineBindings.StartStopAndInactiveObjects|managed exception unwinding leaves stale stack poisoning"
  "asan|ScriptingHostTests|SystemInfoProfilerBindings.CaptureScreenshotAlwaysRefuses|managed exception unwinding leaves stale stack poisoning"
  "asan|ScriptingHostTests|TransformBindings.TheChildEnumeratorReadsTheLiveListAtEveryStep|managed exception unwinding leaves stale stack poisoning"
  "asan|ScriptingHostTests|WWWCachingBindings.DisposedAndCachedRequests|managed exception unwinding leaves stale stack poisoning"
  "asan|ScriptingHostTests|LightmapSettingsBindings.CoefficientsPositionsAndCounts|managed exception unwinding leaves stale stack poisoning"
  "asan|ScriptingHostTests|LightmapSettingsBindings.InterpolationChecksTheLengthFirstAndRemembersTheCell|managed exception unwinding leaves stale stack poisoning"
  "asan|ScriptingHostTests|LightmapSettingsBindings.LightmapsReadAsNewDataAndAssignByTexture|managed exception unwinding leaves stale stack poisoning"
  "asan|ScriptingHostTests|Texture2DBindings.ReadableCheckApplyResizeAndCompress|managed exception unwinding leaves stale stack poisoning"
  "asan|ScriptingHostTests|Texture2DBindings.ReadPixelsTruncatesAndHonoursTheScreenPermission|managed exception unwinding leaves stale stack poisoning"
  "asan|ScriptingHostTests|CameraBindings.LayerCullDistancesCheckTheArrayBeforeTheCamera|managed exception unwinding leaves stale stack poisoning"
  "asan|ScriptingHostTests|AnimationBindings.ComponentAndStateMembers|managed exception unwinding leaves stale stack poisoning"
  "asan|ScriptingHostTests|AnimationBindings.CurvesKeysClipsAndEvents|managed exception unwinding leaves stale stack poisoning"
  "asan|ScriptingHostTests|AnimationBindings.EventHandlersReadButDoNotWriteAndCannotFreeTheUpdate|managed exception unwinding leaves stale stack poisoning"
  "asan|ScriptingHostTests|GLBindings.BeginMapsTheModesAndRefusesTheRest|managed exception unwinding leaves stale stack poisoning"
  "asan|ScriptingHostTests|RendererBindings.SlotsPrivateCopiesLightmapIndexSubsetsAndPropertyBlocks|managed exception unwinding leaves stale stack poisoning"
  "asan|ScriptingHostTests|Notifications.UserInformationBothWays|managed exception unwinding leaves stale stack poisoning"
  "asan|ScriptingHostTests|Notifications.ScheduledNotificationsFireOnTheRunLoopsClock|managed exception unwinding leaves stale stack poisoning"
  "asan|ScriptingHostTests|WebCamScripts.MembersReadTheCameraThroughThePlayerLoop|managed exception unwinding leaves stale stack poisoning"
  "asan|ScriptingHostTests|GUINativeBindings.ListsTextsEventCopiesAndSkinSlots|managed exception unwinding leaves stale stack poisoning"
  "asan|PhysicsTests|PhysicsManagerTest.SettingsMapOntoTheKitParameters|gcc's alignment check on an unoptimised member-function-pointer call names an address that is no object"
)
