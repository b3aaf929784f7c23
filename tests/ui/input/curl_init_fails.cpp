// Preloaded into zandrel3 by a real-input test: libcurl's process-wide set-up fails, as it does when its
// TLS library cannot start. 2 is CURLE_FAILED_INIT.
extern "C" int curl_global_init(long)
{
    return 2;
}
