# The portable rules of a backup run and the .reg merge.
list(APPEND TK_CORE_TESTS native/BackupRulesTest.cpp native/RegMergeTest.cpp native/RegCompareTest.cpp native/ImportPreviewTest.cpp
     native/CompareReportTest.cpp native/ExportFidelityTest.cpp native/RegWriteTest.cpp
     native/RestoreRulesTest.cpp)
# Benchmark of the merge against `cat`; built natively, run by tools/bench-merge.sh, never by CTest.
if(NOT WIN32)
  add_executable(merge_bench bench/MergeBench.cpp)
  target_link_libraries(merge_bench PRIVATE tessarel_all)
endif()
