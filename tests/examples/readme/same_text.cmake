# cmake -DREADME=... -DSAMPLE=... -P same_text.cmake: the README shows the usage sample word for
# word, inside a cpp code block, so what it shows is what the tests build and run.
file(READ ${README} readme)
file(READ ${SAMPLE} sample)
string(FIND "${readme}" "```cpp\n${sample}```" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${README} does not show ${SAMPLE} as it stands: copy the file into its cpp block")
endif()
