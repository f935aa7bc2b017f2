list(APPEND TK_PORTABLE_SOURCES
  jobs/Schedule.cpp
)
list(APPEND TK_WIN_SOURCES
  jobs/JobStore.cpp
  jobs/JobList.cpp
)
