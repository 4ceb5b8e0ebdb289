/*
 * Takes the edition from WOBBET_PRO: any nonzero value means pro.
 */
namespace appSettings {
// Without extern, a namespace-scope const would be invisible to other files.
extern const bool isProVersion = WOBBET_PRO != 0;
}
