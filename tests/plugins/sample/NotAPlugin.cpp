// A shared library without the plugin entry.
extern "C" __attribute__((visibility("default"))) int SampleNotAPlugin()
{
    return 1;
}
