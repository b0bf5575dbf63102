# The widget's sources, named once for the widget's own build and for the
# fuzzers, which compile them with their own flags.
set(TALLYROD_WIDGET_SOURCES Abacus.cpp Counter.cpp Paint.cpp Actions.cpp Keys.cpp)
