// The source the shared precompiled header is made with.
