# Crash safety: the real program killed at random instants of job runs, browser exports and wizard
# saves. It uses the program key and its single-instance mutex, so it joins app_tests' lock.
if(TARGET hivekeep)
  add_executable(crash_tests win/CrashTest.cpp win/ProgramUnderTest.cpp)
  target_compile_definitions(crash_tests PRIVATE TK_HIVEKEEP_REL=L"..\\\\src\\\\hivekeep.exe")
  target_link_libraries(crash_tests PRIVATE tessarel_all)
  add_dependencies(crash_tests hivekeep)
  tessarel_add_gtest(crash_tests RESOURCE_LOCK program_key)
endif()
