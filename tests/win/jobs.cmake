# The job record and whole-job saves on the real registry, under a throw-away key.
list(APPEND TK_WIN_TESTS win/JobStoreTest.cpp win/JobSaveTest.cpp)
# Benchmark of the job list's next-run texts; built here, run by tools/bench-jobs.sh, never by CTest.
if(WIN32)
  add_executable(jobs_bench bench/JobTextsBench.cpp)
  target_link_libraries(jobs_bench PRIVATE tessarel_all)
endif()
