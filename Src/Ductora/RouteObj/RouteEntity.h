// The route entity (one stored 3D pipeline route) and the pipeline commander (the route
// module's programmatic face): their classes and the factories registered with the host.
//
// The entity does not interpret the route: it keeps the five streams the route manager
// writes (header, geometry, pipeline settings, fittings, extra), the preview geometry the
// host draws, and the caption. Callers only ever get copies of the streams; every setter
// copies the given stream in.
#pragma once

#include <windows.h>

#include <unknwn.h>

#include <3dRoute.h>
#include <KyEntity.h>
#include <KyrAlloc.h>
#include <KyrEntityGeometry.h>
#include <KyrPtr.h>
#include <KyrStream.h>
#include <KyrString.h>
#include <VelmCtl.h>

// {00000001-0015-AAAA-AAAA-050B00000000}: the class, and the interface IKyRouteEntity.
inline constexpr CLSID CLSID_KyRouteEntity = {0x00000001, 0x0015, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};
inline constexpr IID IID_IKyRouteEntity = CLSID_KyRouteEntity;

// The entity chunk: written as (4, 1); versions 3 and 4 are read, 0 to 2 are refused
// with a message, anything above 4 is reported as newer and answered with
// KYRROUTE_E_NEWER_ENTITY.
inline constexpr WORD KYRROUTE_ENTITY_MAJOR = 4;
inline constexpr WORD KYRROUTE_ENTITY_MINOR = 1;
inline constexpr HRESULT KYRROUTE_E_NEWER_ENTITY = static_cast<HRESULT>(0x8004BA10);

typedef MComQIPtr<IKyrStream, &IID_IKyrStream> RouteStreamHolder;

class IKyRouteEntity : public IKyEntity {
public:
  // Each getter empties the holder and fills it with a new, rewound copy of the stored
  // stream; a stream that cannot be made leaves it empty and answers the failure.
  virtual HRESULT getHeaderStream(RouteStreamHolder& holder) = 0;
  virtual HRESULT getGeometryStream(RouteStreamHolder& holder) = 0;
  virtual HRESULT getSettingsStream(RouteStreamHolder& holder) = 0;
  virtual HRESULT getFittingsStream(RouteStreamHolder& holder) = 0;
  virtual HRESULT getExtraStream(RouteStreamHolder& holder) = 0;
  // Each setter replaces the stored stream with a copy of stream (E_INVALIDARG for null,
  // nothing changed). A failed copy leaves the stored stream empty.
  virtual HRESULT setHeaderStream(IKyrStream* stream) = 0;
  virtual HRESULT setGeometryStream(IKyrStream* stream) = 0;
  virtual HRESULT setSettingsStream(IKyrStream* stream) = 0;
  virtual HRESULT setFittingsStream(IKyrStream* stream) = 0;
  virtual HRESULT setExtraStream(IKyrStream* stream) = 0;
  // Replaces the preview geometry and the displayed geometry.
  virtual HRESULT setGeometry(const kyrGeomEntArray& geometry) = 0;
};

// A held route entity (the routing command's, the commander's and the tools').
typedef MComQIPtr<IKyRouteEntity, &IID_IKyRouteEntity> RouteEntityHolder;

class CKyRouteEntity final : public IKyRouteEntity {
public:
  DECLARE_KYRMEM_OPERATORS()

  CKyRouteEntity();
  ~CKyRouteEntity() override;
  CKyRouteEntity(const CKyRouteEntity&) = delete;
  CKyRouteEntity& operator=(const CKyRouteEntity&) = delete;

  // IKyObject
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  const CLSID& getClassId() override { return CLSID_KyRouteEntity; }

  // IKyEntity
  const GUID& getKindId() override { return IID_IKyGraphicsObject; }
  HRESULT updateGeometry(IKyrGraphics* graphics) override;
  HRESULT SaveData(IKyrStream* stream) override;
  HRESULT LoadData(IKyrStream* stream, DWORD flags) override;
  HRESULT onEdit(const KyGePoint3d& pickPoint, long flags) override;
  HRESULT GetProperty(const WCHAR* name, KYRVariant& value) override;
  HRESULT SetProperty(const WCHAR* name, const KYRVariant& value) override;

  // IKyRouteEntity
  HRESULT getHeaderStream(RouteStreamHolder& holder) override { return CopyOut(m_streams[0], holder); }
  HRESULT getGeometryStream(RouteStreamHolder& holder) override { return CopyOut(m_streams[1], holder); }
  HRESULT getSettingsStream(RouteStreamHolder& holder) override { return CopyOut(m_streams[2], holder); }
  HRESULT getFittingsStream(RouteStreamHolder& holder) override { return CopyOut(m_streams[3], holder); }
  HRESULT getExtraStream(RouteStreamHolder& holder) override { return CopyOut(m_streams[4], holder); }
  HRESULT setHeaderStream(IKyrStream* stream) override { return CopyIn(m_streams[0], stream); }
  HRESULT setGeometryStream(IKyrStream* stream) override { return CopyIn(m_streams[1], stream); }
  HRESULT setSettingsStream(IKyrStream* stream) override { return CopyIn(m_streams[2], stream); }
  HRESULT setFittingsStream(IKyrStream* stream) override { return CopyIn(m_streams[3], stream); }
  HRESULT setExtraStream(IKyrStream* stream) override { return CopyIn(m_streams[4], stream); }
  HRESULT setGeometry(const kyrGeomEntArray& geometry) override;

  const kyrGeomEntArray& GetPreviewGeometry() const { return m_preview; }
  const KyrStringW& GetCaption() const { return m_caption; }

private:
  HRESULT CopyOut(const RouteStreamHolder& stored, RouteStreamHolder& holder);
  HRESULT CopyIn(RouteStreamHolder& stored, IKyrStream* stream);
  // The route id of the header in stream 1; the null id when it has none or does not read.
  kyrWorkID StoredRouteId();

  RouteStreamHolder m_streams[5]; // header, geometry, settings, fittings, extra
  kyrGeomEntArray m_preview;
  KyrStringW m_caption;
};

// Factory of the route entity: a new object's interface through ppObject; answers 0 (a null
// object when none could be made). The commander's factory is in PipelineCommander.h.
HRESULT CreateRouteEntity(IUnknown** ppObject);

// The host's graphics object that shows the entity in its document, with a reference; null
// for an entity that lies in no document.
IKyGraphicsObject* GetEntityGraphics(IKyEntity* entity);
