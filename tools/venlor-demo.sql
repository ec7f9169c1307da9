/* Demo student-records database of the "Venlor 5" kind: a faculty's reference tables, its students, the
   program's users and its update history. Run by VenlorDemoDb.cmake after "create database"; @STUDENTS@ is
   the number of students to generate (the same seed gives the same students on every run). */

create table FACULTY (
  ID integer not null primary key,
  CODE varchar(10) not null,
  NAME varchar(150) not null,
  DEAN varchar(100)
);

create table EDU_LEVEL (
  ID smallint not null primary key,
  CODE char(1) not null,
  NAME varchar(50) not null
);

create table SPECIALITY (
  ID integer not null primary key,
  FACULTY_ID integer not null references FACULTY,
  LEVEL_ID smallint not null references EDU_LEVEL,
  CODE varchar(10) not null,
  NAME varchar(200) not null
);

create table STUDY_FORM (
  ID smallint not null primary key,
  NAME varchar(50) not null
);

create table FINANCING (
  ID char(1) not null primary key,
  NAME varchar(50) not null
);

create table COURSE (
  ID smallint not null primary key,
  NAME varchar(30) not null
);

create table STUDENT (
  ID integer not null primary key,
  LAST_NAME varchar(60) not null,
  FIRST_NAME varchar(60) not null,
  MIDDLE_NAME varchar(60),
  SEX char(1) not null check (SEX in ('M', 'F')),
  BIRTH_DATE date,
  FACULTY_ID integer not null references FACULTY,
  SPECIALITY_ID integer not null references SPECIALITY,
  FORM_ID smallint not null references STUDY_FORM,
  COURSE smallint not null references COURSE,
  FIN char(1) not null references FINANCING,
  CITIZENSHIP char(2) default 'UA' not null,
  RECORD_BOOK varchar(20),
  ENTRY_DATE date not null,
  LEAVE_DATE date,
  SCHOLARSHIP numeric(9,2)
);
create index STUDENT_SPECIALITY on STUDENT (SPECIALITY_ID, COURSE);

create table SEC_USERSGROUPS (
  UGID integer not null primary key,
  UGNAME varchar(31) not null unique,
  PASSWD varchar(64),
  FULLNAME varchar(100),
  IS_GROUP smallint default 0 not null
);

create table CLIENT_UPDATES (
  UPD_BUILD integer not null primary key,
  UPD_VERSION varchar(20) not null,
  UPD_DATE date not null
);

insert into FACULTY values (11, 'КН', 'Факультет комп''ютерних наук', 'Сидоренко Олег Петрович');
insert into FACULTY values (12, 'МІ', 'Факультет математики і інформатики', 'Гончаренко Віра Андріївна');
insert into FACULTY values (13, 'ФТ', 'Фізико-технічний факультет', 'Коваль Ігор Васильович');
insert into FACULTY values (14, 'ЕК', 'Економічний факультет', 'Мельник Тетяна Степанівна');

insert into EDU_LEVEL values (1, 'B', 'Бакалавр');
insert into EDU_LEVEL values (2, 'M', 'Магістр');
insert into EDU_LEVEL values (3, 'S', 'Спеціаліст');

insert into SPECIALITY values (1, 11, 1, '121', 'Інженерія програмного забезпечення');
insert into SPECIALITY values (2, 11, 1, '122', 'Комп''ютерні науки');
insert into SPECIALITY values (3, 11, 2, '122', 'Комп''ютерні науки');
insert into SPECIALITY values (4, 11, 1, '125', 'Кібербезпека');
insert into SPECIALITY values (5, 12, 1, '113', 'Прикладна математика');
insert into SPECIALITY values (6, 12, 2, '113', 'Прикладна математика');
insert into SPECIALITY values (7, 12, 1, '111', 'Математика');
insert into SPECIALITY values (8, 13, 1, '105', 'Прикладна фізика та наноматеріали');
insert into SPECIALITY values (9, 13, 2, '105', 'Прикладна фізика та наноматеріали');
insert into SPECIALITY values (10, 14, 1, '051', 'Економіка');
insert into SPECIALITY values (11, 14, 1, '071', 'Облік і оподаткування');
insert into SPECIALITY values (12, 14, 2, '051', 'Економіка');

insert into STUDY_FORM values (1, 'Денна');
insert into STUDY_FORM values (2, 'Заочна');
insert into STUDY_FORM values (3, 'Вечірня');

insert into FINANCING values ('b', 'бюджет');
insert into FINANCING values ('k', 'контракт');

insert into COURSE values (1, '1 курс');
insert into COURSE values (2, '2 курс');
insert into COURSE values (3, '3 курс');
insert into COURSE values (4, '4 курс');
insert into COURSE values (5, '5 курс');

/* Passwords are kept as Base64 of their windows-1251 bytes: "demo", "пароль". */
insert into SEC_USERSGROUPS values (1, 'ADMINS', null, 'Адміністратори', 1);
insert into SEC_USERSGROUPS values (2, 'DEMO', 'ZGVtbw==', 'Демонстраційний користувач', 0);
insert into SEC_USERSGROUPS values (3, 'ОПЕРАТОР', '7+Dw7uv8', 'Оператор деканату', 0);

insert into CLIENT_UPDATES values (1180, '5.2.0.1180', '2021-06-14');
insert into CLIENT_UPDATES values (1234, '5.3.0.1234', '2023-03-15');
insert into CLIENT_UPDATES values (1251, '5.3.1.1251', '2023-09-01');

/* Name lists the students are drawn from; dropped once the students exist. */
create table DEMO_NAMES (
  KIND char(1) not null, /* L last, F first, P patronymic */
  N integer not null,
  MALE varchar(60) not null,
  FEMALE varchar(60) not null
);
insert into DEMO_NAMES values ('L', 0, 'Шевченко', 'Шевченко');
insert into DEMO_NAMES values ('L', 1, 'Коваленко', 'Коваленко');
insert into DEMO_NAMES values ('L', 2, 'Бондаренко', 'Бондаренко');
insert into DEMO_NAMES values ('L', 3, 'Ткаченко', 'Ткаченко');
insert into DEMO_NAMES values ('L', 4, 'Кравченко', 'Кравченко');
insert into DEMO_NAMES values ('L', 5, 'Олійник', 'Олійник');
insert into DEMO_NAMES values ('L', 6, 'Шевчук', 'Шевчук');
insert into DEMO_NAMES values ('L', 7, 'Поліщук', 'Поліщук');
insert into DEMO_NAMES values ('L', 8, 'Лисенко', 'Лисенко');
insert into DEMO_NAMES values ('L', 9, 'Руденко', 'Руденко');
insert into DEMO_NAMES values ('L', 10, 'Савченко', 'Савченко');
insert into DEMO_NAMES values ('L', 11, 'Марченко', 'Марченко');
insert into DEMO_NAMES values ('L', 12, 'Мороз', 'Мороз');
insert into DEMO_NAMES values ('L', 13, 'Литвиненко', 'Литвиненко');
insert into DEMO_NAMES values ('L', 14, 'Ковальчук', 'Ковальчук');
insert into DEMO_NAMES values ('L', 15, 'Кузьменко', 'Кузьменко');
insert into DEMO_NAMES values ('L', 16, 'Ярошенко', 'Ярошенко');
insert into DEMO_NAMES values ('L', 17, 'Білоус', 'Білоус');
insert into DEMO_NAMES values ('L', 18, 'Левченко', 'Левченко');
insert into DEMO_NAMES values ('L', 19, 'Зінченко', 'Зінченко');
insert into DEMO_NAMES values ('L', 20, 'Ковальський', 'Ковальська');
insert into DEMO_NAMES values ('L', 21, 'Вишневський', 'Вишневська');
insert into DEMO_NAMES values ('L', 22, 'Петрук', 'Петрук');
insert into DEMO_NAMES values ('L', 23, 'Гнатюк', 'Гнатюк');
insert into DEMO_NAMES values ('F', 0, 'Олександр', 'Олена');
insert into DEMO_NAMES values ('F', 1, 'Андрій', 'Наталія');
insert into DEMO_NAMES values ('F', 2, 'Максим', 'Ірина');
insert into DEMO_NAMES values ('F', 3, 'Дмитро', 'Анна');
insert into DEMO_NAMES values ('F', 4, 'Сергій', 'Юлія');
insert into DEMO_NAMES values ('F', 5, 'Іван', 'Марія');
insert into DEMO_NAMES values ('F', 6, 'Богдан', 'Катерина');
insert into DEMO_NAMES values ('F', 7, 'Тарас', 'Оксана');
insert into DEMO_NAMES values ('F', 8, 'Назар', 'Софія');
insert into DEMO_NAMES values ('F', 9, 'Євген', 'Дарина');
insert into DEMO_NAMES values ('F', 10, 'Володимир', 'Вікторія');
insert into DEMO_NAMES values ('F', 11, 'Юрій', 'Тетяна');
insert into DEMO_NAMES values ('F', 12, 'Артем', 'Ольга');
insert into DEMO_NAMES values ('F', 13, 'Владислав', 'Христина');
insert into DEMO_NAMES values ('F', 14, 'Ігор', 'Людмила');
insert into DEMO_NAMES values ('F', 15, 'Ростислав', 'Єлизавета');
insert into DEMO_NAMES values ('P', 0, 'Олександрович', 'Олександрівна');
insert into DEMO_NAMES values ('P', 1, 'Андрійович', 'Андріївна');
insert into DEMO_NAMES values ('P', 2, 'Миколайович', 'Миколаївна');
insert into DEMO_NAMES values ('P', 3, 'Петрович', 'Петрівна');
insert into DEMO_NAMES values ('P', 4, 'Васильович', 'Василівна');
insert into DEMO_NAMES values ('P', 5, 'Іванович', 'Іванівна');
insert into DEMO_NAMES values ('P', 6, 'Сергійович', 'Сергіївна');
insert into DEMO_NAMES values ('P', 7, 'Володимирович', 'Володимирівна');
insert into DEMO_NAMES values ('P', 8, 'Юрійович', 'Юріївна');
insert into DEMO_NAMES values ('P', 9, 'Богданович', 'Богданівна');
commit;

set term ^;
execute block as
  declare i integer = 0;
  declare seed bigint = 20231001;
  declare r integer;
  declare sex char(1);
  declare last_name varchar(60);
  declare first_name varchar(60);
  declare middle_name varchar(60);
  declare spec integer;
  declare fac integer;
  declare lvl smallint;
  declare course smallint;
  declare form smallint;
  declare fin char(1);
  declare citizenship char(2);
  declare entry_year integer;
  declare leave_date date;
  declare scholarship numeric(9,2);
begin
  while (i < @STUDENTS@) do
  begin
    i = i + 1;
    /* a linear congruential generator: the same students every time */
    seed = mod(seed * 1103515245 + 12345, 2147483648);
    r = seed / 65536;
    sex = iif(mod(r, 100) < 54, 'F', 'M');
    seed = mod(seed * 1103515245 + 12345, 2147483648);
    r = seed / 65536;
    select iif(:sex = 'F', FEMALE, MALE) from DEMO_NAMES where KIND = 'L' and N = mod(:r, 24) into :last_name;
    select iif(:sex = 'F', FEMALE, MALE) from DEMO_NAMES where KIND = 'F' and N = mod(:r / 24, 16) into :first_name;
    select iif(:sex = 'F', FEMALE, MALE) from DEMO_NAMES where KIND = 'P' and N = mod(:r / 384, 10) into :middle_name;
    seed = mod(seed * 1103515245 + 12345, 2147483648);
    r = seed / 65536;
    spec = mod(r, 12) + 1;
    select FACULTY_ID, LEVEL_ID from SPECIALITY where ID = :spec into :fac, :lvl;
    course = iif(lvl = 2, 5, mod(r / 12, 4) + 1);
    r = mod(r / 48, 100);
    form = iif(r < 70, 1, iif(r < 95, 2, 3));
    seed = mod(seed * 1103515245 + 12345, 2147483648);
    r = seed / 65536;
    fin = iif(mod(r, 100) < 58, 'b', 'k');
    citizenship = iif(mod(r / 100, 100) < 5, 'XX', 'UA');
    entry_year = 2023 - iif(lvl = 2, 0, course - 1);
    seed = mod(seed * 1103515245 + 12345, 2147483648);
    r = seed / 65536;
    leave_date = iif(mod(r, 100) < 3, dateadd(mod(r, 200) day to cast('2023-01-15' as date)), null);
    scholarship = iif(fin = 'b' and form = 1 and mod(r, 3) > 0, iif(mod(r, 7) = 0, 2750.50, 2000.00), null);
    insert into STUDENT values (:i, :last_name, :first_name, :middle_name, :sex,
      dateadd(-(17 + :course) * 365 - mod(:r, 300) day to cast('2023-09-01' as date)),
      :fac, :spec, :form, :course, :fin, :citizenship,
      (select CODE from FACULTY where ID = :fac) || '-' || mod(:entry_year, 100) || '-' || lpad(:i, 5, '0'),
      cast(:entry_year || '-09-01' as date), :leave_date, :scholarship);
  end
end^
set term ;^
commit;

drop table DEMO_NAMES;
commit;

/* The program's users connect under their own names and read everything. */
grant select on FACULTY to public;
grant select on EDU_LEVEL to public;
grant select on SPECIALITY to public;
grant select on STUDY_FORM to public;
grant select on FINANCING to public;
grant select on COURSE to public;
grant select on STUDENT to public;
grant select on SEC_USERSGROUPS to public;
grant select on CLIENT_UPDATES to public;
commit;
