#pragma once

#include "AccountStore.h"
#include "AttemptStore.h"
#include "ClassStore.h"
#include "CredentialStore.h"
#include "FilmUndoStore.h"
#include "GalleryStore.h"
#include "LogStore.h"
#include "LoginFailureStore.h"
#include "ProjectStore.h"
#include "RecycleBinStore.h"
#include "RenderStore.h"
#include "SessionStore.h"
#include "TaskStore.h"
#include "TeacherConfirmationStore.h"

// The whole database, one part per concern: the server opens one (SqlStorage on SQLite for one
// machine, on PostgreSQL for several server processes) and hands each component the parts it
// uses. Every method is safe to call from several threads, and throws StorageError when the
// database cannot answer.
class Storage : public AccountStore,
                public CredentialStore,
                public SessionStore,
                public LoginFailureStore,
                public AttemptStore,
                public ProjectStore,
                public FilmUndoStore,
                public RecycleBinStore,
                public ClassStore,
                public GalleryStore,
                public TeacherConfirmationStore,
                public RenderStore,
                public TaskStore,
                public LogStore {};
