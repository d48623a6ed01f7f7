unit Maths;

interface

procedure RunMaths;

implementation

procedure RunMaths;
begin
  WriteLn('Maths');
end;

end.
