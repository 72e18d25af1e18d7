// A call-centre library that lacks InitEnvironment: the client must name the
// missing entry point instead of calling into nothing.
extern "C" {
__attribute__((visibility("default"))) int RunEnvironment(const char*, const char*)
{
    return 1;
}
__attribute__((visibility("default"))) int StopEnvironment()
{
    return 1;
}
}
