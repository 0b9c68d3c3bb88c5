/* A host written in plain C: it gets the filter from COM by class id and drives IOverlayControl
 * through the C view's table of function pointers, slot by slot. */
#ifndef QX_TESTS_WINDOWS_C_HOST_H
#define QX_TESTS_WINDOWS_C_HOST_H

#ifdef __cplusplus
extern "C" {
#endif

/* 0 when every call answered as documented; otherwise the line of the first that did not. */
int RunPlainCHost(void);

#ifdef __cplusplus
}
#endif

#endif
