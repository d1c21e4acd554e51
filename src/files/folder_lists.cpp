/*
 * Tracks the thread's outermost living scope: a nested scope finds one current, stays non-owner,
 * and its destruction clears nothing.
 */
#include "files/folder_lists.h"

namespace {

thread_local FolderListScope* currentScope = nullptr;

}  // namespace

FolderListScope::FolderListScope() {
    if (currentScope) return;
    currentScope = this;
    owner_ = true;
}

FolderListScope::~FolderListScope() {
    if (owner_) currentScope = nullptr;
}

FolderListScope* FolderListScope::Current() { return currentScope; }
