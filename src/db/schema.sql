-- Zelmora sales database: the tables the report program reads, and the menu
-- and message tables of the suite. Runs unchanged on SQLite and PostgreSQL.
--
-- Date and time columns hold text "YYYY/MM/DD hh:mm:ss", the form of the
-- program's date literals, so that OPDate = '2024/05/31 00:00:00' compares as
-- on a server. Amounts are NUMERIC(18,4); text columns that the reports
-- compare with '' or 'X' default to the empty text, amounts to 0.
-- OPDate, RefKPType and ItemType stay nullable: the reports treat NULL there
-- on purpose. One statement per ";" at the end of a line.
--
-- Codes and ids compare without regard to letter case, as on the store
-- servers: "KPType" finds the codes stored under "KPTYPE", a user id typed
-- in lower case finds its user. On PostgreSQL createSchema() first makes the
-- collation NOCASE names (a case-insensitive ICU collation; LIKE cannot be
-- used on such columns there).

-- Settled and open checks, one row per check.
CREATE TABLE OCHECK (
    CheckNo     VARCHAR(20)   COLLATE NOCASE NOT NULL PRIMARY KEY,
    OPDate      VARCHAR(19),
    CheckDate   VARCHAR(19)   DEFAULT '',
    BillTime    VARCHAR(19)   DEFAULT '',
    ShiftID     VARCHAR(10)   COLLATE NOCASE DEFAULT '',
    POSID       VARCHAR(10)   COLLATE NOCASE DEFAULT '',
    UserID      VARCHAR(20)   COLLATE NOCASE DEFAULT '',
    CustTotal   INTEGER       DEFAULT 0,
    OrderAmt    NUMERIC(18,4) DEFAULT 0,
    Service     NUMERIC(18,4) DEFAULT 0,
    Discount    NUMERIC(18,4) DEFAULT 0,
    Tax         NUMERIC(18,4) DEFAULT 0,
    DeductAmt   NUMERIC(18,4) DEFAULT 0,
    CheckAmt    NUMERIC(18,4) DEFAULT 0,
    CashAmt     NUMERIC(18,4) DEFAULT 0,
    PayAmt1     NUMERIC(18,4) DEFAULT 0,
    PayAmt2     NUMERIC(18,4) DEFAULT 0,
    PayAmt3     NUMERIC(18,4) DEFAULT 0,
    PayAmt4     NUMERIC(18,4) DEFAULT 0,
    PayType     VARCHAR(2)    COLLATE NOCASE DEFAULT '',
    DelMark     VARCHAR(1)    COLLATE NOCASE DEFAULT '',
    CustNo      VARCHAR(20)   COLLATE NOCASE DEFAULT '',
    VIPNo       VARCHAR(20)   COLLATE NOCASE DEFAULT '',
    Remark      VARCHAR(100)  DEFAULT ''
);
CREATE INDEX IX_OCHECK_OPDate ON OCHECK (OPDate);
CREATE INDEX IX_OCHECK_ShiftID ON OCHECK (ShiftID);

-- Ordered items, one row per line of a check.
CREATE TABLE ORDERI (
    RefCheckNo  VARCHAR(20)   COLLATE NOCASE DEFAULT '',
    SeqNo       INTEGER       DEFAULT 0,
    OPDate      VARCHAR(19),
    ItemID      VARCHAR(20)   COLLATE NOCASE DEFAULT '',
    ItemName    VARCHAR(60)   DEFAULT '',
    RefKPType   VARCHAR(10)   COLLATE NOCASE,
    ItemType    VARCHAR(10)   COLLATE NOCASE,
    Price       NUMERIC(18,4) DEFAULT 0,
    Qty         NUMERIC(18,4) DEFAULT 0,
    Amt         NUMERIC(18,4) DEFAULT 0
);
CREATE INDEX IX_ORDERI_OPDate ON ORDERI (OPDate);
CREATE INDEX IX_ORDERI_RefCheckNo ON ORDERI (RefCheckNo);

CREATE TABLE SHIFT (
    ShiftID     VARCHAR(10)   COLLATE NOCASE NOT NULL PRIMARY KEY,
    ShiftName   VARCHAR(30)   DEFAULT '',
    TimeB       VARCHAR(8)    DEFAULT '',
    TimeE       VARCHAR(8)    DEFAULT ''
);

-- Codes by type: departments (KPTYPE), payment types (PayType) ...
CREATE TABLE xxCODE (
    CodeType    VARCHAR(20)   COLLATE NOCASE NOT NULL,
    Code        VARCHAR(20)   COLLATE NOCASE NOT NULL,
    Dscp        VARCHAR(60)   DEFAULT '',
    PRIMARY KEY (CodeType, Code)
);

-- Suite parameters. UpdDate and FileDate take the server's current time, so
-- they are wide enough for any server's text of it.
CREATE TABLE xxPARAM (
    ParamID     VARCHAR(30)   COLLATE NOCASE NOT NULL PRIMARY KEY,
    ParamValue  VARCHAR(255)  DEFAULT '',
    Remark      VARCHAR(255)  DEFAULT '',
    UpdDate     VARCHAR(40),
    FileDate    VARCHAR(40)
);

-- Menu database: users and the rights of their groups per program.
CREATE TABLE ID_User (
    UserID      VARCHAR(20)   COLLATE NOCASE NOT NULL PRIMARY KEY,
    UserName    VARCHAR(30)   DEFAULT '',
    UserPWD     VARCHAR(40)   DEFAULT '',
    GrpID       VARCHAR(20)   COLLATE NOCASE DEFAULT ''
);

CREATE TABLE ID_Right (
    GrpID       VARCHAR(20)   COLLATE NOCASE NOT NULL,
    APID        VARCHAR(10)   COLLATE NOCASE NOT NULL,
    ProgID      VARCHAR(30)   COLLATE NOCASE NOT NULL,
    RFlag       VARCHAR(1)    DEFAULT '',
    AFlag       VARCHAR(1)    DEFAULT '',
    DFlag       VARCHAR(1)    DEFAULT '',
    UFlag       VARCHAR(1)    DEFAULT '',
    QFlag       VARCHAR(1)    DEFAULT '',
    PFlag       VARCHAR(1)    DEFAULT '',
    PRIMARY KEY (GrpID, APID, ProgID)
);

-- Message catalogue.
CREATE TABLE Msg (
    MsgID       VARCHAR(30)   COLLATE NOCASE NOT NULL PRIMARY KEY,
    MsgText     VARCHAR(255)
);
