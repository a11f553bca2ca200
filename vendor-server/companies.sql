-- Company accounts of the vendor database: every customer company connects with an account of its
-- own to a database of its own, firma_<ICO>, which holds views of the shared tables of "pelmar" under
-- the names and with the columns the client uses, restricted to that company's rows.
--
-- Invariants:
--  * A company's account holds rights on its own database only; nothing of "pelmar" is granted to it.
--  * Every view of a company's rows carries WITH CHECK OPTION, so that no row of another company can
--    be inserted, changed or deleted through it; the views of the shared lists are granted for reading.
--  * The client writes into kvor_zadost only the columns of a request and its number (id_trivan): the
--    laboratory's results stay the laboratory's, whichever account writes.
--  * odruda is a copy, not a view: the client asks for its table status, whose Update_time a view
--    does not have. The copy is renewed soon after "pelmar".odruda changes (the event below); a
--    copy taken gets a new Update_time, so the clients rebuild their variety lists.
--
-- Loaded by scripts/vendor-server.sh into a fresh server after schema.sql; the script's add-company,
-- remove-company and refresh-companies call the procedures below.

SET NAMES utf8mb4;

CREATE DATABASE vendor_admin CHARACTER SET utf8mb4;
USE vendor_admin;

-- The companies with an account, and what their copy of the variety list was taken from.
CREATE TABLE company (
    ico VARCHAR(12) NOT NULL,
    -- Create time of pelmar.odruda when the copy was taken: a table made anew (truncated, altered)
    -- is copied again.
    varieties_created DATETIME NULL,
    -- The second in which the last copy started: a change of pelmar.odruda in that second or later
    -- is copied again (the table status counts whole seconds).
    varieties_copied DATETIME NULL,
    PRIMARY KEY (ico)
) ENGINE=InnoDB;

-- What a company sees of each shared table and what it may do there. fence_column names the column
-- that holds the ICO of the company a row belongs to (NULL: a shared list, read only). rights are
-- granted on the view beside SELECT; @request stands for the request columns (those of ex_zadost
-- without its id and the two ICOs).
CREATE TABLE fence (
    table_name VARCHAR(64) NOT NULL,
    fence_column VARCHAR(64) NULL,
    rights VARCHAR(200) NOT NULL,
    PRIMARY KEY (table_name)
) ENGINE=InnoDB;

INSERT INTO fence (table_name, fence_column, rights) VALUES
    -- Requests: the client deletes the earlier row of a request, inserts it anew and numbers it.
    ('kvor_zadost', 'ICO', 'DELETE, INSERT (ICO, id_firma, @request), UPDATE (id_trivan)'),
    -- Copies for partners and their register: rows the company sent.
    ('ex_zadost', 'EX_ICO', 'DELETE, INSERT'),
    ('historie', 'EX_ICO', 'INSERT'),
    -- Its workstations (made by the vendor), its usage log and its result documents.
    ('kvor_firmy', 'ICO', ''),
    ('kvor_historiem', 'ICO', 'INSERT'),
    ('kvor_doklady', 'ICO', ''),
    -- The shared lists.
    ('firmy', NULL, ''),
    ('druh', NULL, ''),
    ('zadostadre', NULL, '');

DELIMITER //

CREATE PROCEDURE run_sql(IN statement TEXT)
SQL SECURITY DEFINER
BEGIN
    SET @vendor_admin_sql = statement;
    PREPARE s FROM @vendor_admin_sql;
    EXECUTE s;
    DEALLOCATE PREPARE s;
    SET @vendor_admin_sql = NULL;
END //

CREATE FUNCTION schema_of(ico VARCHAR(12)) RETURNS VARCHAR(64) DETERMINISTIC
RETURN CONCAT('firma_', ico) //

CREATE FUNCTION checked_ico(ico VARCHAR(64)) RETURNS VARCHAR(12) DETERMINISTIC
BEGIN
    -- The ICO becomes part of names and of the views' text: digits only.
    IF ico IS NULL OR ico NOT REGEXP '^[0-9]{1,12}$' THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'an ICO is 1 to 12 digits';
    END IF;
    RETURN ico;
END //

-- Takes a new copy of pelmar.odruda into the company's database and swaps it in at once, so that a
-- client never reads a half-filled list. The copy is always MyISAM, whose Update_time is kept.
CREATE PROCEDURE copy_varieties(IN ico VARCHAR(12))
SQL SECURITY DEFINER
BEGIN
    DECLARE db VARCHAR(64) DEFAULT schema_of(checked_ico(ico));
    DECLARE created DATETIME;
    DECLARE started DATETIME DEFAULT NOW();
    SELECT CREATE_TIME INTO created FROM information_schema.TABLES
    WHERE TABLE_SCHEMA = 'pelmar' AND TABLE_NAME = 'odruda';
    CALL run_sql(CONCAT('CREATE OR REPLACE TABLE `', db, '`.odruda_nova LIKE pelmar.odruda'));
    CALL run_sql(CONCAT('ALTER TABLE `', db, '`.odruda_nova ENGINE=MyISAM'));
    CALL run_sql(CONCAT('INSERT INTO `', db, '`.odruda_nova SELECT * FROM pelmar.odruda'));
    IF EXISTS (SELECT 1 FROM information_schema.TABLES WHERE TABLE_SCHEMA = db AND TABLE_NAME = 'odruda') THEN
        CALL run_sql(CONCAT('RENAME TABLE `', db, '`.odruda TO `', db, '`.odruda_stara, `', db,
                            '`.odruda_nova TO `', db, '`.odruda'));
        CALL run_sql(CONCAT('DROP TABLE `', db, '`.odruda_stara'));
    ELSE
        CALL run_sql(CONCAT('RENAME TABLE `', db, '`.odruda_nova TO `', db, '`.odruda'));
    END IF;
    UPDATE company SET varieties_created = created, varieties_copied = started WHERE company.ico = ico;
END //

-- Renews the copies that pelmar.odruda has changed since; run by the event below. Runs of the event
-- that overlap leave the work to the one that holds the lock.
CREATE PROCEDURE copy_changed_varieties()
SQL SECURITY DEFINER
BEGIN
    DECLARE done BOOL DEFAULT FALSE;
    DECLARE one VARCHAR(12);
    DECLARE created, updated DATETIME;
    DECLARE stale CURSOR FOR
        SELECT c.ico FROM company c
        WHERE c.varieties_created IS NULL OR c.varieties_created <> created
           OR (updated IS NOT NULL AND updated >= c.varieties_copied);
    DECLARE CONTINUE HANDLER FOR NOT FOUND SET done = TRUE;
    IF GET_LOCK('vendor_admin.varieties', 0) = 1 THEN
        SELECT CREATE_TIME, UPDATE_TIME INTO created, updated FROM information_schema.TABLES
        WHERE TABLE_SCHEMA = 'pelmar' AND TABLE_NAME = 'odruda';
        OPEN stale;
        copying: LOOP
            FETCH stale INTO one;
            IF done THEN LEAVE copying; END IF;
            CALL copy_varieties(one);
        END LOOP;
        CLOSE stale;
        DO RELEASE_LOCK('vendor_admin.varieties');
    END IF;
END //

-- Makes (or makes anew) the database and views of a company and grants its account (named as its
-- database, at any host) what the fence table names. The account itself is made by the caller, who
-- alone sees its password. Run again
-- after a shared table gained or lost columns: a view keeps the columns it was made with.
CREATE PROCEDURE build_company(IN ico_in VARCHAR(64))
SQL SECURITY DEFINER
BEGIN
    DECLARE ico VARCHAR(12) DEFAULT checked_ico(ico_in);
    DECLARE db VARCHAR(64) DEFAULT schema_of(ico);
    DECLARE account VARCHAR(80) DEFAULT CONCAT('''', db, '''@''%''');
    DECLARE done BOOL DEFAULT FALSE;
    DECLARE t, col, extra VARCHAR(200);
    DECLARE request_columns TEXT;
    DECLARE tables CURSOR FOR SELECT table_name, fence_column, rights FROM fence;
    DECLARE CONTINUE HANDLER FOR NOT FOUND SET done = TRUE;

    SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY ORDINAL_POSITION SEPARATOR ', ') INTO request_columns
    FROM information_schema.COLUMNS
    WHERE TABLE_SCHEMA = 'pelmar' AND TABLE_NAME = 'ex_zadost' AND COLUMN_NAME NOT IN ('id', 'EX_ICO', 'PRI_ICO');

    CALL run_sql(CONCAT('CREATE DATABASE IF NOT EXISTS `', db, '` CHARACTER SET cp1250 COLLATE cp1250_czech_cs'));
    INSERT IGNORE INTO company (ico) VALUES (ico);
    CALL run_sql(CONCAT('GRANT SELECT ON `', db, '`.* TO ', account));
    OPEN tables;
    views: LOOP
        FETCH tables INTO t, col, extra;
        IF done THEN LEAVE views; END IF;
        CALL run_sql(CONCAT('CREATE OR REPLACE ALGORITHM=MERGE SQL SECURITY DEFINER VIEW `', db, '`.`', t,
                            '` AS SELECT * FROM pelmar.`', t, '`',
                            IF(col IS NULL, '',
                               CONCAT(' WHERE `', col, '` = ''', ico, ''' WITH CASCADED CHECK OPTION'))));
        IF extra <> '' THEN
            CALL run_sql(CONCAT('GRANT ', REPLACE(extra, '@request', request_columns), ' ON `', db, '`.`', t,
                                '` TO ', account));
        END IF;
    END LOOP;
    CLOSE tables;
    -- A new company's first copy of the varieties; later ones come with the event.
    IF NOT EXISTS (SELECT 1 FROM information_schema.TABLES WHERE TABLE_SCHEMA = db AND TABLE_NAME = 'odruda') THEN
        DO GET_LOCK('vendor_admin.varieties', 30);
        CALL copy_varieties(ico);
        DO RELEASE_LOCK('vendor_admin.varieties');
    END IF;
END //

-- Removes a company's database and its row here; the caller drops the account.
CREATE PROCEDURE drop_company(IN ico_in VARCHAR(64))
SQL SECURITY DEFINER
BEGIN
    DECLARE ico VARCHAR(12) DEFAULT checked_ico(ico_in);
    CALL run_sql(CONCAT('DROP DATABASE IF EXISTS `', schema_of(ico), '`'));
    DELETE FROM company WHERE company.ico = ico;
END //

DELIMITER ;

-- The server runs with event_scheduler=ON (scripts/vendor-server.sh); a change of the varieties
-- reaches every company within about a second.
CREATE EVENT copy_varieties_event ON SCHEDULE EVERY 1 SECOND DO CALL copy_changed_varieties();
