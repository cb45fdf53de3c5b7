#pragma once
// The start lines of the library's log, written once per process by the first interface.

// "classic_orvanta log start!", the version and the build date on the logger
// "classic_orvanta"; only the first call of the process writes them, also when several
// threads make their first interfaces at once.
void writeStartBanner();
