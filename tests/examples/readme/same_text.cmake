# cmake -DREADME=... -DSAMPLE=... [-DFENCE=c] -P same_text.cmake: the README shows the usage
# sample word for word, inside a code block of its language (cpp unless FENCE names another),
# so what it shows is what the tests build and run.
if(NOT FENCE)
  set(FENCE cpp)
endif()
file(READ ${README} readme)
file(READ ${SAMPLE} sample)
string(FIND "${readme}" "```${FENCE}\n${sample}```" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${README} does not show ${SAMPLE} as it stands: copy the file into its ${FENCE} block")
endif()
