/*
 * Keeps the module-wide count of live base objects: each construction, copies included, adds one
 * and each destruction takes one away.
 */
#include "platform/com/base_object.h"

std::atomic<LONG> CBaseObject::s_cActiveObjects{0};

CBaseObject::CBaseObject(LPCTSTR pName) : m_pName(pName) {
    ++s_cActiveObjects;
}

CBaseObject::CBaseObject(const CBaseObject& other) : m_pName(other.m_pName) {
    ++s_cActiveObjects;
}

CBaseObject::~CBaseObject() {
    --s_cActiveObjects;
}
