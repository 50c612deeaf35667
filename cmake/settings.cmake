# The words of the version text that belong to whoever ships the system.

set(PLINTHKIT_NOTICE "Copyright" CACHE STRING "The word that opens the ownership line")
set(PLINTHKIT_HOLDER "The plinthkit developers" CACHE STRING "Who owns the programs")
set(PLINTHKIT_AUTHOR "the plinthkit developers" CACHE STRING "Who wrote the programs")
set(PLINTHKIT_LICENCE
    "No licence has been chosen for this software yet.\\nAsk its owner before you copy, change or pass it on.\\nIt comes without any warranty."
    CACHE STRING "The licence paragraph: three lines, as the inside of a C++ string literal")
set(PLINTHKIT_BUG_ADDRESS "bugs@example.org" CACHE STRING "Where to report bugs")
set(PLINTHKIT_TRANSLATORS_ADDRESS "translators@example.org"
    CACHE STRING "Where to report faults in a translation")
set(PLINTHKIT_HOME_PAGE "https://example.org/plinthkit/" CACHE STRING "The project's home page")
set(PLINTHKIT_HELP_PAGE "https://example.org/plinthkit/help/" CACHE STRING "Where to find help")

configure_file(lib/package.h.in generated/lib/package.h @ONLY)
