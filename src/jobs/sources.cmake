list(APPEND TK_PORTABLE_SOURCES
  jobs/Schedule.cpp
  jobs/SchedulerTick.cpp
)
list(APPEND TK_WIN_SOURCES
  jobs/JobList.cpp
  jobs/Scheduler.cpp
)
