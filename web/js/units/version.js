// Which Badgeway this is, as the About line and job files name it. The build
// defines BADGEWAY_VERSION from the project version in CMakeLists.txt; the
// Node unit tests load the modules unbundled, where nothing defines it.
export const VERSION = typeof BADGEWAY_VERSION === "undefined" ? "Badgeway (development)" : "Badgeway " + BADGEWAY_VERSION;
