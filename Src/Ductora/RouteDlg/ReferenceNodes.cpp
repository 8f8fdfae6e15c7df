/*
 * Links parts into category folders, removes such links again and finds catalogue entries by
 * pipeline type; the database work goes through gpKyBrowser, and without it both database
 * functions fail at once.
 */
#include "RouteDlg/ReferenceNodes.h"

#include "DuctoraModule.h"

MObjPtr<IKyDbNode> LinkReferenceIntoFolder(const FittingCategory& category, IKyDbNode* part) {
  if (!gpKyBrowser)
    return MObjPtr<IKyDbNode>();
  MObjPtr<IKyDbNode> node;
  node.Attach(gpKyBrowser->openNodeByHandle(category.m_nFolderHandle));
  MObjPtr<IKyDbFolder> folder;
  if (!node || FAILED(node->QueryInterface(IID_IKyDbFolder, reinterpret_cast<void**>(&folder))) || !folder)
    return MObjPtr<IKyDbNode>();
  MObjPtr<IKyDbNode> entry;
  entry.Attach(folder->createNode());
  // The link is set before update stores the entry, and a refusal at either step is reported as
  // null.
  if (!entry || FAILED(gpKyBrowser->linkNodes(entry, part)) || FAILED(entry->update()))
    return MObjPtr<IKyDbNode>();
  return entry;
}

bool RemoveReferenceNode(const DbId& key) {
  if (!gpKyBrowser)
    return false;
  // Flag 0 opens the entry itself: following its link would remove the catalogue's part.
  MObjPtr<IKyDbNode> node;
  node.Attach(gpKyBrowser->openNodeById(nullptr, key, 0));
  return node && SUCCEEDED(gpKyBrowser->removeNode(node));
}

PipelineSettings* ModuleCatalogueEntry(int pipelineType) {
  // The catalogue pointer is tested in the loop condition, so a null catalogue simply yields null.
  for (int i = 0; TubeJointCatalogue && i < TubeJointCatalogue->GetSize(); ++i)
    if ((*TubeJointCatalogue)[i].m_nPipelineType == pipelineType)
      return &(*TubeJointCatalogue)[i];
  return nullptr;
}
